// A small child program for the process tests. Each argument is one command,
// carried out in order:
//   out:HEX       write the bytes given in hexadecimal to standard output
//   err:HEX       write them to standard error
//   fill:N        write N bytes (a..z repeated) to standard output in one call
//   echo:TEXT     write TEXT, as UTF-8, to standard output
//   env:NAME      write the value of the variable NAME as UTF-8, or "<unset>"
//   cmdlen        write the length of its own command line in UTF-16 units (Windows)
//   stdin         write "stdin:none" when standard input gives nothing, else "stdin:data"
//   waitfor:PATH  wait until a file PATH exists
//   sleep:MS      sleep MS milliseconds, writing nothing
//   mypid         write "pid:<its own process id>;"
//   closeout      close its standard output and error (and go on)
//   grandchild:MS start a copy of itself that sleeps MS milliseconds with the
//                 same standard output and error, and write "pid:<its id>;"
//   exit:N        end at once with the status N
// Every write goes straight to the stream, unbuffered, so the parent sees the
// bytes in the order they were written.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

#ifdef _WIN32
using Argument = std::wstring;

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

void writeTo(DWORD stream, const std::string& bytes) {
  DWORD written = 0;
  WriteFile(GetStdHandle(stream), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
void writeOut(const std::string& bytes) { writeTo(STD_OUTPUT_HANDLE, bytes); }
void closeOutput() {
  CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
  if (GetStdHandle(STD_ERROR_HANDLE) != GetStdHandle(STD_OUTPUT_HANDLE)) CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  SetStdHandle(STD_ERROR_HANDLE, nullptr);
}
void writeErr(const std::string& bytes) { writeTo(STD_ERROR_HANDLE, bytes); }

std::string variable(const std::wstring& name) {
  const wchar_t* value = _wgetenv(name.c_str());
  return value ? utf8(value) : "<unset>";
}

std::string commandLineLength() { return std::to_string(std::wcslen(GetCommandLineW())); }

std::string ownProcessId() { return std::to_string(GetCurrentProcessId()); }

// The copy inherits this process's standard handles (the parent's pipe).
std::string startSleepingCopy(const std::wstring& milliseconds) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" sleep:" + milliseconds;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    return "none";
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return std::to_string(started.dwProcessId);
}

bool stdinGivesNothing() {
  char byte = 0;
  DWORD read = 0;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  return input == nullptr || input == INVALID_HANDLE_VALUE ||
         !ReadFile(input, &byte, 1, &read, nullptr) || read == 0;
}
#else
using Argument = std::string;

std::string utf8(const std::string& text) { return text; }

void writeTo(int stream, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(stream, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}
void writeOut(const std::string& bytes) { writeTo(1, bytes); }
void closeOutput() {
  close(1);
  close(2);
}
void writeErr(const std::string& bytes) { writeTo(2, bytes); }

std::string variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "<unset>";
}

std::string commandLineLength() { return "n/a"; }

std::string ownProcessId() { return std::to_string(getpid()); }

// The copy inherits this process's standard output and error (the parent's pipe).
std::string startSleepingCopy(const std::string& milliseconds) {
  std::string self = "/proc/self/exe";
  std::string command = "sleep:" + milliseconds;
  char* argv[] = {self.data(), command.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return "none";
  return std::to_string(pid);
}

bool stdinGivesNothing() {
  char byte = 0;
  return read(0, &byte, 1) <= 0;
}
#endif

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::string filler(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

int run(const std::vector<Argument>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const Argument& argument = arguments[i];
    const auto colon = argument.find(':');
    const std::string command = utf8(argument.substr(0, colon));
    const Argument value = colon == Argument::npos ? Argument() : argument.substr(colon + 1);
    if (command == "out") {
      writeOut(fromHex(utf8(value)));
    } else if (command == "err") {
      writeErr(fromHex(utf8(value)));
    } else if (command == "fill") {
      writeOut(filler(std::stoul(utf8(value))));
    } else if (command == "echo") {
      writeOut(utf8(value));
    } else if (command == "env") {
      writeOut(variable(value));
    } else if (command == "cmdlen") {
      writeOut(commandLineLength());
    } else if (command == "stdin") {
      writeOut(stdinGivesNothing() ? "stdin:none" : "stdin:data");
    } else if (command == "waitfor") {
      while (!std::filesystem::exists(std::filesystem::path(value))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else if (command == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(utf8(value))));
    } else if (command == "closeout") {
      closeOutput();
    } else if (command == "mypid") {
      writeOut("pid:" + ownProcessId() + ";");
    } else if (command == "grandchild") {
      writeOut("pid:" + startSleepingCopy(value) + ";");
    } else if (command == "exit") {
      return std::stoi(utf8(value));
    }
  }
  return 0;
}

}  // namespace

// On Windows the wide entry point (linked with -municode) receives the command
// line as UTF-16, so text beyond the ANSI code page arrives whole.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return run(std::vector<Argument>(argv, argv + argc)); }
#else
int main(int argc, char** argv) { return run(std::vector<Argument>(argv, argv + argc)); }
#endif
