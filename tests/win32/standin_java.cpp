// A stand-in for java under Wine, where no Java runtime is installed, for the
// window's batch tests. It answers the apktool commands that Pendrok gives
// `java ... -jar apktool.jar`:
//   --version              prints a version of apktool
//   d APK -o DIR -f        "unpacks": copies the apktool project named by
//                          PENDROK_STANDIN_PROJECT into DIR (without the
//                          build/ and dist/ its own packing left there)
//   b DIR -o OUT ...       when PENDROK_STANDIN_HUNG names a folder: writes a
//                          partial OUT, starts a copy of itself that sleeps,
//                          writes "<its id> <the copy's id>" into a file of
//                          that folder named after its id, and sleeps until it
//                          is ended; without the variable it fails
// and anything else fails. The copy that sleeps is started as
// `java.exe --sleep`.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::wstring variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? value : L"";
}

void say(HANDLE stream, const std::string& text) {
  DWORD written = 0;
  WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The value after `option` among `arguments`, or empty.
std::wstring optionValue(const std::vector<std::wstring>& arguments, const std::wstring& option) {
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == option) return arguments[i + 1];
  }
  return {};
}

int unpack(const std::vector<std::wstring>& command) {
  const fs::path project = variable(L"PENDROK_STANDIN_PROJECT");
  const fs::path target = optionValue(command, L"-o");
  if (project.empty() || target.empty()) return 2;
  std::error_code error;
  fs::create_directories(target, error);
  for (const fs::directory_entry& entry : fs::directory_iterator(project, error)) {
    const fs::path name = entry.path().filename();
    if (name == L"build" || name == L"dist") continue;
    fs::copy(entry.path(), target / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) {
      say(GetStdHandle(STD_ERROR_HANDLE), "stand-in java: cannot copy the project\n");
      return 1;
    }
  }
  say(GetStdHandle(STD_OUTPUT_HANDLE), "I: Using Apktool 2.7.0 (stand-in)\nI: Copying the project...\n");
  return 0;
}

DWORD startSleepingCopy() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --sleep";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    return 0;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return started.dwProcessId;
}

int hangOnBuild(const std::vector<std::wstring>& command) {
  const fs::path hung = variable(L"PENDROK_STANDIN_HUNG");
  if (hung.empty()) {
    say(GetStdHandle(STD_ERROR_HANDLE), "stand-in java: no build here\n");
    return 1;
  }
  const fs::path output = optionValue(command, L"-o");
  if (!output.empty()) std::ofstream(output, std::ios::binary) << "partial";
  const DWORD child = startSleepingCopy();
  const std::wstring own = std::to_wstring(GetCurrentProcessId());
  {
    std::ofstream ids(hung / (own + L".new"));
    ids << GetCurrentProcessId() << ' ' << child << '\n';
  }
  std::error_code ignored;
  fs::rename(hung / (own + L".new"), hung / own, ignored);
  Sleep(INFINITE);
  return 1;
}

int run(const std::vector<std::wstring>& arguments) {
  if (arguments.size() == 2 && arguments[1] == L"--sleep") {
    Sleep(INFINITE);
    return 1;
  }
  // The command after "-jar <jar>"; java's own options come before it.
  std::size_t at = 1;
  while (at < arguments.size() && arguments[at] != L"-jar") ++at;
  if (at + 2 >= arguments.size()) return 2;
  const std::vector<std::wstring> command(arguments.begin() + static_cast<std::ptrdiff_t>(at + 2), arguments.end());
  if (command[0] == L"--version") {
    say(GetStdHandle(STD_OUTPUT_HANDLE), "2.7.0\n");
    return 0;
  }
  if (command[0] == L"d") return unpack(command);
  if (command[0] == L"b") return hangOnBuild(command);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) { return run(std::vector<std::wstring>(argv, argv + argc)); }
