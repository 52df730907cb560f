// Running an external program on POSIX: posix_spawn with one pipe for standard
// output and standard error, /dev/null as standard input; one poll() waits on
// the pipe, the child (a pidfd, once the pipe has ended) and the cancel
// sources' descriptors, with the nearest limit as its timeout. The child leads
// a process group of its own, so that ending the run ends whatever it started
// too (killpg), and a terminal's Ctrl-C reaches Pendrok alone, which then ends
// the group itself.
//
// Threads: every run keeps its pipe, its child and its buffers on the calling
// thread's stack. The pipe is created close-on-exec, and each child closes
// every descriptor beyond its standard three, so a child that another thread
// starts at the same moment never inherits this run's write end (which would
// keep this run's pipe open until that other child ends). The environment
// (PATH included) is changed only at start-up, before any run, so reading it
// from several threads at once is safe.
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/CodePages.h"
#include "platform/RunDeadlines.h"
#include "platform/posix/UniqueFd.h"

extern char** environ;

namespace pendrok::platform {

namespace {

constexpr std::size_t kChunkSize = 4096;
// One read takes whatever the pipe holds, up to its default capacity, so that
// a fast child costs one system call (and one wake-up of the child) for many
// chunks; the chunks are handed on in order, each at most kChunkSize.
constexpr std::size_t kReadSize = 16 * kChunkSize;
// Between SIGTERM to the child's group and SIGKILL: java ends its own work
// (shutdown hooks, open files) in far less.
constexpr std::chrono::milliseconds kTerminationGrace{1000};
// How often a wait looks again when it has no kernel object to sleep on (a
// cancel source without its descriptor, a child without a pidfd).
constexpr std::chrono::milliseconds kFallbackInterval{50};

using Clock = RunDeadlines::Clock;

std::string native(const Text& text) { return encodeUtf8(text); }

// Standard output and standard error to the pipe's write end, standard input
// from /dev/null, no other descriptor of ours (whatever another thread has
// open, with or without close-on-exec), default signal handling and an empty
// signal mask.
class SpawnSetup {
 public:
  explicit SpawnSetup(int outputFd) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions_, outputFd, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);

    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    // Process group 0: a new group led by the child.
    posix_spawnattr_setpgroup(&attributes_, 0);
    posix_spawnattr_setflags(&attributes_,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// A child that is always reaped: if the run is left early (the chunk handler
// threw), the destructor ends its process group and reaps it, so neither a
// zombie nor a running tool stays behind.
class Child {
 public:
  Child() = default;
  ~Child() {
    if (pid_ > 0) {
      endGroup();
      reap();
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts the program; false when it cannot be started.
  bool start(const std::string& path, const SpawnSetup& setup, std::vector<char*>& argv,
             std::vector<char*>& envp) {
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), setup.actions(), setup.attributes(), argv.data(),
                    envp.data()) != 0) {
      return false;
    }
    pid_ = pid;
    // A descriptor that polls readable once the child has ended (Linux 5.3
    // and later); without it the wait for the exit looks at short intervals.
    const long pidfd = syscall(SYS_pidfd_open, pid, 0);
    pidfd_ = UniqueFd(pidfd >= 0 ? static_cast<int>(pidfd) : -1);
    return true;
  }

  int exitDescriptor() const { return pidfd_.get(); }

  // Whether the child has ended; it stays a zombie (its pid, and with it its
  // group's id, cannot be taken by another process) until reap().
  bool hasEnded() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
  }

  // Ends every process of the child's group: SIGTERM, and SIGKILL to what is
  // left once the child has ended or the grace has passed. The child is not
  // reaped before the SIGKILL, so the group's id still names this group.
  void endGroup() {
    killpg(pid_, SIGTERM);
    const auto giveUp = Clock::now() + kTerminationGrace;
    while (!hasEnded() && Clock::now() < giveUp) waitForEnd(giveUp);
    killpg(pid_, SIGKILL);
  }

  // Sleeps until the child ends or `until`, whichever comes first.
  void waitForEnd(Clock::time_point until) const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return;
    if (pidfd_.valid()) {
      pollfd exit{pidfd_.get(), POLLIN, 0};
      poll(&exit, 1, static_cast<int>(std::min<long long>(left.count() + 1, 60'000)));
    } else {
      std::this_thread::sleep_for(std::min(left, kFallbackInterval));
    }
  }

  // The exit code, or 128 + the signal number that ended the child.
  int reap() {
    int status = 0;
    pid_t result;
    do {
      result = waitpid(pid_, &status, 0);
    } while (result < 0 && errno == EINTR);
    pid_ = -1;
    pidfd_.reset();
    if (result < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
  }

 private:
  pid_t pid_ = -1;
  UniqueFd pidfd_;
};

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The path to hand to posix_spawn: a name with '/' as given, a bare name from the search path.
std::optional<std::string> resolveProgram(const Text& program) {
  if (program.empty()) return std::nullopt;
  if (program.find(u'/') != Text::npos) return native(program);
  auto found = findProgramInSearchPath(program);
  if (!found) return std::nullopt;
  return native(*found);
}

// The inherited environment with `extra` set on top: a variable named in
// `extra` replaces the inherited one instead of standing beside it.
std::vector<std::string> childEnvironment(
    const std::vector<std::pair<Text, Text>>& extra) {
  std::vector<std::string> names;
  std::vector<std::string> result;
  for (const auto& [name, value] : extra) {
    names.push_back(native(name));
    result.push_back(names.back() + "=" + native(value));
  }
  auto overridden = [&names](const std::string& entry) {
    for (const auto& name : names) {
      if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
          entry[name.size()] == '=') {
        return true;
      }
    }
    return false;
  };
  for (char** entry = environ; entry && *entry; ++entry) {
    if (!overridden(*entry)) result.emplace_back(*entry);
  }
  return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A poll() timeout that is at most `cap` when `capped`.
int cappedTimeout(long timeoutMs, bool capped, std::chrono::milliseconds cap) {
  if (!capped) return static_cast<int>(timeoutMs);
  const int capMs = static_cast<int>(cap.count());
  return timeoutMs < 0 ? capMs : static_cast<int>(std::min<long>(timeoutMs, capMs));
}

// Hands every chunk to `onChunk` until the write end is closed everywhere and
// the child has ended, or until a limit passes or a cancel comes; returns why
// it stopped (Exited when the child ended on its own).
ProcessEnd watch(int fd, const Child& child, const RunLimits& limits, const ChunkHandler& onChunk) {
  std::vector<char> buffer(kReadSize);
  RunDeadlines deadlines(limits);
  bool pipeOpen = true;
  bool cancelWithoutDescriptor = false;
  std::vector<pollfd> fds;
  for (;;) {
    if (anyCancelled(limits)) return ProcessEnd::Cancelled;
    if (!pipeOpen && child.hasEnded()) return ProcessEnd::Exited;
    if (const ProcessEnd limit = deadlines.passed(); limit != ProcessEnd::Exited) return limit;

    fds.clear();
    if (pipeOpen) fds.push_back({fd, POLLIN, 0});
    if (!pipeOpen && child.exitDescriptor() >= 0) fds.push_back({child.exitDescriptor(), POLLIN, 0});
    for (const CancelSource* source : limits.cancels) {
      if (!source) continue;
      if (source->waitHandle() >= 0) {
        fds.push_back({static_cast<int>(source->waitHandle()), POLLIN, 0});
      } else {
        cancelWithoutDescriptor = true;
      }
    }
    const bool lookAgainSoon = cancelWithoutDescriptor || (!pipeOpen && child.exitDescriptor() < 0);
    const int timeout = cappedTimeout(deadlines.timeoutMs(), lookAgainSoon, kFallbackInterval);
    const int ready = poll(fds.data(), fds.size(), timeout);
    if (ready <= 0 || !pipeOpen || fds[0].revents == 0) continue;  // a timeout, a signal, the child or a cancel

    const ssize_t count = read(fd, buffer.data(), buffer.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) {
      pipeOpen = false;
      continue;
    }
    deadlines.outputArrived();
    const BytesView read(buffer.data(), static_cast<std::size_t>(count));
    for (std::size_t at = 0; at < read.size(); at += kChunkSize) onChunk(read.substr(at, kChunkSize));
  }
}

}  // namespace

std::optional<Text> findProgramInSearchPath(const Text& name) {
  if (name.empty() || name.find(u'/') != Text::npos) return std::nullopt;
  const char* searchPath = std::getenv("PATH");
  if (!searchPath) return std::nullopt;
  const std::string entries(searchPath);
  const std::string program = native(name);
  for (std::size_t start = 0; start <= entries.size();) {
    std::size_t end = entries.find(':', start);
    if (end == std::string::npos) end = entries.size();
    const std::string directory = entries.substr(start, end - start);
    start = end + 1;
    // Empty, "." and relative entries would name the current directory: skipped.
    if (directory.empty() || directory.front() != '/') continue;
    std::string candidate = directory;
    if (candidate.back() != '/') candidate += '/';
    candidate += program;
    if (isExecutableFile(candidate)) return decodeUtf8(candidate);
  }
  return std::nullopt;
}

ProcessOutcome runProcess(const ProcessSpec& request, const ChunkHandler& onChunk, const RunLimits& limits) {
  if (anyCancelled(limits)) return ProcessOutcome{false, -1, ProcessEnd::Cancelled};
  auto path = resolveProgram(request.program);
  if (!path) return {};

  std::vector<std::string> argumentStrings;
  argumentStrings.push_back(native(request.program));
  for (const auto& argument : request.arguments) argumentStrings.push_back(native(argument));
  std::vector<std::string> environmentStrings = childEnvironment(request.extraEnvironment);
  std::vector<char*> argv = pointersTo(argumentStrings);
  std::vector<char*> envp = pointersTo(environmentStrings);

  // Declared before the pipe, so that on an early exit the read end is closed
  // before the child's group is ended and the child reaped.
  Child child;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  UniqueFd readEnd(fds[0]);
  UniqueFd writeEnd(fds[1]);

  if (!child.start(*path, SpawnSetup(writeEnd.get()), argv, envp)) return {};
  // Only the child holds the write end now, so the read sees the end of the
  // output as soon as the child (and whatever it started) has closed it.
  writeEnd.reset();

  ProcessEnd end = watch(readEnd.get(), child, limits, onChunk);
  readEnd.reset();
  if (end != ProcessEnd::Exited) child.endGroup();
  const int exitCode = child.reap();
  // A child that failed while a cancel was on its way (it may have been
  // interrupted by the same Ctrl-C) counts as cancelled.
  if (end == ProcessEnd::Exited && exitCode != 0 && anyCancelled(limits)) end = ProcessEnd::Cancelled;
  return ProcessOutcome{true, exitCode, end};
}

}  // namespace pendrok::platform
