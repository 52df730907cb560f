// Running an external program on Windows.
//
// One run: the program is resolved through the search path (ProgramSearch.h);
// the command line is copied into a writable buffer of 4096 units (a longer one
// is cut to 4095 characters, as lstrcpynW cuts it); a pipe is made whose read
// end is Pendrok's, opened for overlapped reads (a named pipe of a name unique
// to the run: an anonymous pipe cannot be read with a wait on anything else),
// and whose write end is an ordinary inheritable handle; the child starts
// hidden (STARTF_USESHOWWINDOW with SW_HIDE) and suspended, with standard
// output and standard error both on the write end and no standard input, is
// put into a job object of its own that ends every process in it when the job
// is closed, and is then let go. The parent closes its write end at once and
// reads up to 4096 bytes at a time, each chunk going to the handler, waiting
// on the read, the cancel sources' events and the nearest limit at once
// (WaitForMultipleObjects), until the pipe reports its end; then it waits for
// the child in the same way and takes its exit code. A limit passed or a
// cancel ends every process of the job (TerminateJobObject).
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
// If the handler throws, the exception goes on to the caller once the read in
// flight has been called off and the job closed, which ends the child and
// whatever it started.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "platform/RunDeadlines.h"
#include "platform/win32/ChildEnvironment.h"
#include "platform/win32/ProgramSearch.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/UniqueName.h"
#include "platform/win32/WideText.h"

namespace pendrok::platform {

using win32::UniqueHandle;

namespace {

constexpr int kCommandLineUnits = 4096;
constexpr DWORD kReadBufferBytes = 4096;
// How long the end of a terminated job's child is waited for; TerminateJobObject
// ends the processes at once, so this only bounds a wait that should not be.
constexpr DWORD kTerminationWaitMilliseconds = 5000;
// How often a wait looks again when a cancel source has no event.
constexpr DWORD kFallbackIntervalMilliseconds = 50;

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
  const Text name = u"\\\\.\\pipe\\pendrok-output-" + win32::uniqueNameSuffix();
  HANDLE readEnd =
      CreateNamedPipeW(win32::wide(name), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, kReadBufferBytes, kReadBufferBytes, 0,
                       nullptr);
  if (readEnd == INVALID_HANDLE_VALUE) return std::nullopt;
  UniqueHandle reader(readEnd);
  // Only the child's end is ever handed on.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE writeEnd =
      CreateFileW(win32::wide(name), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writeEnd == INVALID_HANDLE_VALUE) return std::nullopt;
  return Pipe{std::move(reader), UniqueHandle(writeEnd)};
}

// A job object that ends its processes when its last handle is closed; an
// invalid handle when none can be made.
UniqueHandle createKillingJob() {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job.valid()) return {};
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) return {};
  return job;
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

// Declared with the job after the process, so the job (and with it every
// process still in it) goes first when a run is left early.
struct Child {
  UniqueHandle process;
  UniqueHandle thread;
  UniqueHandle job;  // invalid when the system refused one: then only the child is ended

  // Ends every process of the job (or the child alone) and waits for the child.
  void endTree() {
    if (job.valid()) {
      TerminateJobObject(job.get(), 1);
    } else {
      TerminateProcess(process.get(), 1);
    }
    WaitForSingleObject(process.get(), kTerminationWaitMilliseconds);
  }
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

  DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED;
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
  Child child{UniqueHandle(started.hProcess), UniqueHandle(started.hThread), createKillingJob()};
  // The child runs only once it is in the job, so whatever it starts is too.
  if (child.job.valid() && !AssignProcessToJobObject(child.job.get(), child.process.get())) child.job.reset();
  ResumeThread(child.thread.get());
  return child;
}

// One overlapped read of the pipe at a time; a read in flight is called off
// and waited for before the buffer goes.
class PipeReader {
 public:
  explicit PipeReader(HANDLE readEnd) : readEnd_(readEnd), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    overlapped_.hEvent = event_.get();
  }
  ~PipeReader() {
    if (pending_) {
      CancelIoEx(readEnd_, &overlapped_);
      DWORD ignored = 0;
      GetOverlappedResult(readEnd_, &overlapped_, &ignored, TRUE);
    }
  }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  bool ready() const { return event_.valid(); }
  bool open() const { return open_; }
  // The event to wait on while a read is in flight.
  HANDLE event() const { return event_.get(); }

  // Starts a read when none is in flight; bytes that came at once go to `onChunk`.
  void startRead(const ChunkHandler& onChunk, RunDeadlines& deadlines) {
    while (open_ && !pending_) {
      ResetEvent(event_.get());
      DWORD read = 0;
      if (ReadFile(readEnd_, buffer_, kReadBufferBytes, &read, &overlapped_)) {
        handOn(read, onChunk, deadlines);
        continue;
      }
      if (GetLastError() == ERROR_IO_PENDING) {
        pending_ = true;
      } else {
        open_ = false;  // ERROR_BROKEN_PIPE: every copy of the write end is closed
      }
    }
  }

  // The read in flight has completed: its bytes go to `onChunk`.
  void finishRead(const ChunkHandler& onChunk, RunDeadlines& deadlines) {
    if (!pending_ || WaitForSingleObject(event_.get(), 0) != WAIT_OBJECT_0) return;
    pending_ = false;
    DWORD read = 0;
    if (!GetOverlappedResult(readEnd_, &overlapped_, &read, FALSE)) {
      open_ = false;
      return;
    }
    handOn(read, onChunk, deadlines);
  }

 private:
  void handOn(DWORD read, const ChunkHandler& onChunk, RunDeadlines& deadlines) {
    if (read == 0) return;
    deadlines.outputArrived();
    if (onChunk) onChunk(BytesView(buffer_, read));
  }

  HANDLE readEnd_;
  UniqueHandle event_;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
  bool open_ = true;
  char buffer_[kReadBufferBytes];
};

// Hands every chunk to `onChunk` until the pipe has ended and the child has
// ended, or until a limit passes or a cancel comes; returns why it stopped
// (Exited when the child ended on its own).
ProcessEnd watch(PipeReader& reader, HANDLE process, const RunLimits& limits, const ChunkHandler& onChunk) {
  RunDeadlines deadlines(limits);
  std::vector<HANDLE> handles;
  for (;;) {
    reader.startRead(onChunk, deadlines);
    if (anyCancelled(limits)) return ProcessEnd::Cancelled;
    if (!reader.open() && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return ProcessEnd::Exited;
    if (const ProcessEnd limit = deadlines.passed(); limit != ProcessEnd::Exited) return limit;

    handles.clear();
    handles.push_back(reader.open() ? reader.event() : process);
    bool lookAgainSoon = false;
    for (const CancelSource* source : limits.cancels) {
      if (!source) continue;
      if (source->waitHandle() != 0) {
        handles.push_back(reinterpret_cast<HANDLE>(source->waitHandle()));
      } else {
        lookAgainSoon = true;
      }
    }
    long timeout = deadlines.timeoutMs();
    if (lookAgainSoon) timeout = timeout < 0 ? kFallbackIntervalMilliseconds
                                             : std::min<long>(timeout, kFallbackIntervalMilliseconds);
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                           timeout < 0 ? INFINITE : static_cast<DWORD>(timeout));
    reader.finishRead(onChunk, deadlines);
  }
}

}  // namespace

ProcessOutcome runProcess(const ProcessSpec& spec, const ChunkHandler& onChunk, const RunLimits& limits) {
  if (anyCancelled(limits)) return ProcessOutcome{false, -1, ProcessEnd::Cancelled};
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
  PipeReader reader(pipe->readEnd.get());
  if (!reader.ready()) return {};
  std::optional<Child> child =
      startChild(*application, commandLine, environment, pipe->writeEnd.get());
  pipe->writeEnd.reset();  // the pipe ends when the child's copies are closed
  if (!child) return {};

  ProcessEnd end = watch(reader, child->process.get(), limits, onChunk);
  if (end != ProcessEnd::Exited) child->endTree();
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(child->process.get(), &exitCode)) return {true, -1, end};
  // A child that failed while a cancel was on its way (the console's Ctrl-C
  // reaches it too) counts as cancelled.
  if (end == ProcessEnd::Exited && exitCode != 0 && anyCancelled(limits)) end = ProcessEnd::Cancelled;
  return {true, static_cast<int>(exitCode), end};
}

}  // namespace pendrok::platform
