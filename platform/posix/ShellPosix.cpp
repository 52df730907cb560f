// The desktop's "open" action on POSIX: xdg-open, started detached.
//
// The program is started through a short-lived intermediate child that is
// reaped at once; its own child, xdg-open, is then adopted by init, so no
// zombie is left and nothing waits for the file manager. Between fork and exec
// only async-signal-safe calls are made, as the process has other threads.
#include "platform/Shell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/CodePages.h"
#include "platform/Process.h"

extern char** environ;

namespace pendrok::platform {

namespace {

// Runs in the grandchild: output discarded, no input, no inherited descriptors.
[[noreturn]] void execDetached(const char* program, char* const argv[]) {
  int nullFd = open("/dev/null", O_RDWR);
  if (nullFd >= 0) {
    dup2(nullFd, STDIN_FILENO);
    dup2(nullFd, STDOUT_FILENO);
    dup2(nullFd, STDERR_FILENO);
  }
  close_range(3, ~0U, 0);
  execve(program, argv, environ);
  _exit(127);
}

}  // namespace

void shellOpen(const Text& path) {
  auto opener = findProgramInSearchPath(u"xdg-open");
  if (!opener) return;
  std::string program = encodeUtf8(*opener);
  std::string name = "xdg-open";
  // A path that begins with '-' would be read as an option.
  std::string target = (path.starts_with(u'-') ? "./" : "") + encodeUtf8(path);
  char* argv[] = {name.data(), target.data(), nullptr};

  pid_t intermediate = fork();
  if (intermediate < 0) return;
  if (intermediate == 0) {
    setsid();
    pid_t opened = fork();
    if (opened == 0) execDetached(program.c_str(), argv);
    _exit(0);
  }
  while (waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace pendrok::platform
