// Running an external program on Windows.
//
// One run: the program is resolved through the search path (ProgramSearch.h);
// the command line is copied into a writable buffer of 4096 units (a longer one
// is cut to 4095 characters, as lstrcpynW cuts it); an anonymous pipe of the
// system's default size is made; the child starts hidden (STARTF_USESHOWWINDOW
// with SW_HIDE) with standard output and standard error both on the pipe's
// write end and no standard input; the parent closes its write end at once and
// reads with blocking ReadFile calls of up to 4096 bytes, each chunk going to
// the handler, until the pipe reports its end; then it waits for the child and
// takes its exit code.
//
// Concurrent runs: the write end must be inheritable, and CreateProcessW with
// inheritance on would hand every inheritable handle of the process to the
// child, including the write end of another run that is being set up on
// another thread at that moment. That child would then hold the other run's
// pipe open, and the other run would not see its end until this child ended.
// So each child is given an explicit list of the handles it inherits
// (PROC_THREAD_ATTRIBUTE_HANDLE_LIST): its own write end and nothing else.
// Runs take no lock and share no state.
//
// If the handler throws, the exception goes on to the caller once the pipe and
// the child's handles are closed; the child is not waited for (its further
// writes fail, as the pipe has no reader left).
#include <windows.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "platform/win32/ChildEnvironment.h"
#include "platform/win32/ProgramSearch.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

namespace pendrok::platform {

using win32::UniqueHandle;

namespace {

constexpr int kCommandLineUnits = 4096;
constexpr DWORD kReadBufferBytes = 4096;

std::vector<wchar_t> commandLineBuffer(const Text& commandLine) {
  std::vector<wchar_t> buffer(kCommandLineUnits, L'\0');
  lstrcpynW(buffer.data(), win32::wide(commandLine), kCommandLineUnits);
  return buffer;
}

struct Pipe {
  UniqueHandle readEnd;
  UniqueHandle writeEnd;  // inheritable
};

std::optional<Pipe> createOutputPipe() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return std::nullopt;
  Pipe pipe{UniqueHandle(readEnd), UniqueHandle(writeEnd)};
  // Only the child's end is ever handed on.
  if (!SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0)) return std::nullopt;
  return pipe;
}

// The attribute list that limits what a child inherits to `inherited`, which
// must outlive the list.
class InheritanceList {
 public:
  explicit InheritanceList(HANDLE* inherited) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(std::exchange(list_, nullptr));
    }
  }
  ~InheritanceList() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  InheritanceList(const InheritanceList&) = delete;
  InheritanceList& operator=(const InheritanceList&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

struct Child {
  UniqueHandle process;
  UniqueHandle thread;
};

std::optional<Child> startChild(const Text& application, std::vector<wchar_t>& commandLine,
                                std::optional<std::wstring>& environment, HANDLE output) {
  HANDLE inherited[] = {output};
  InheritanceList inheritance(inherited);
  if (inheritance.get() == nullptr) return std::nullopt;

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = nullptr;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = output;
  startup.lpAttributeList = inheritance.get();

  DWORD flags = EXTENDED_STARTUPINFO_PRESENT;
  void* environmentBlock = nullptr;
  if (environment) {
    flags |= CREATE_UNICODE_ENVIRONMENT;
    environmentBlock = environment->data();
  }
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(win32::wide(application), commandLine.data(), nullptr, nullptr, TRUE, flags,
                      environmentBlock, nullptr, &startup.StartupInfo, &started)) {
    return std::nullopt;
  }
  return Child{UniqueHandle(started.hProcess), UniqueHandle(started.hThread)};
}

void readUntilEnd(HANDLE readEnd, const ChunkHandler& onChunk) {
  std::array<char, kReadBufferBytes> buffer;
  for (;;) {
    DWORD read = 0;
    // Fails with ERROR_BROKEN_PIPE once every copy of the write end is closed
    // and nothing is left.
    if (!ReadFile(readEnd, buffer.data(), kReadBufferBytes, &read, nullptr)) return;
    if (read > 0 && onChunk) onChunk(BytesView(buffer.data(), read));
  }
}

}  // namespace

ProcessOutcome runProcess(const ProcessSpec& spec, const ChunkHandler& onChunk) {
  if (spec.windowsCommandLine.empty()) return {};
  const std::optional<Text> application = win32::resolveProgram(spec.program);
  if (!application) return {};
  std::optional<std::wstring> environment;
  if (!spec.extraEnvironment.empty()) {
    environment = win32::environmentBlockWith(spec.extraEnvironment);
    if (!environment) return {};
  }
  std::vector<wchar_t> commandLine = commandLineBuffer(spec.windowsCommandLine);

  std::optional<Pipe> pipe = createOutputPipe();
  if (!pipe) return {};
  std::optional<Child> child =
      startChild(*application, commandLine, environment, pipe->writeEnd.get());
  pipe->writeEnd.reset();  // the pipe ends when the child's copies are closed
  if (!child) return {};

  readUntilEnd(pipe->readEnd.get(), onChunk);
  WaitForSingleObject(child->process.get(), INFINITE);
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(child->process.get(), &exitCode)) return {true, -1};
  return {true, static_cast<int>(exitCode)};
}

}  // namespace pendrok::platform
