/*
 * Starts pendrok-cli and other tools as child processes and gathers their exit status and output
 * for the tests. A call builds an argument list and a filtered copy of the test's environment,
 * spawns the child with its streams sent to files, waits, and reads the files back into a CliRun.
 * A started process that is not waited for at once goes to a RunningCli, whose wait or destructor
 * does the rest. Runs of one CliProgram write to the same two files, so a started one must be
 * waited for before the next begins.
 */
#include "tests/cli/CliProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace pendrok::cli_test {

namespace {

// The passwords a run gets only when the test gives them.
constexpr const char* kPasswordVariables[] = {"PENDROK_KEYSTORE_PASSWORD", "PENDROK_KEY_PASSWORD"};

// The equals sign ties each match to the whole name: an extra PATH drops PATH=/bin but keeps
// PATH_X=1. Inherited entries go before the new ones are added, so the child does not get an old
// and a new value for one name.
std::vector<std::string> childEnvironment(const Environment& extra) {
  auto replaced = [&extra](const std::string& variable) {
    for (const char* password : kPasswordVariables) {
      if (variable.starts_with(std::string(password) + "=")) return true;
    }
    for (const auto& [name, value] : extra) {
      if (variable.starts_with(name + "=")) return true;
    }
    return false;
  };
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    if (!replaced(*entry)) variables.push_back(*entry);
  }
  for (const auto& [name, value] : extra) variables.push_back(name + "=" + value);
  return variables;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// the spawn is over. The closing null marks the end of the list for posix_spawnp.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program (searched in PATH when it has no slash) with its output
// streams redirected to files, or left as they are when the names are empty;
// returns its process id.
pid_t spawnOnly(const std::string& program, std::vector<std::string> argv, std::vector<std::string> environment,
                const std::string& outFile, const std::string& errFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads its input gets an immediate end of file instead of waiting on the terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!outFile.empty()) {
    // O_TRUNC empties what an earlier run left, so a shorter output does not end in old text.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (!errFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  std::vector<char*> argPointers = pointersTo(argv);
  std::vector<char*> environmentPointers = pointersTo(environment);
  pid_t child = 0;
  // posix_spawnp returns its error number rather than setting errno. The actions are destroyed
  // before the throw, so both outcomes release them.
  const int error = posix_spawnp(&child, program.c_str(), &actions, nullptr, argPointers.data(),
                                 environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
  return child;
}

// An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
int statusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

int spawnAndWait(const std::string& program, std::vector<std::string> argv,
                 std::vector<std::string> environment, const std::string& outFile,
                 const std::string& errFile) {
  const pid_t child = spawnOnly(program, std::move(argv), std::move(environment), outFile, errFile);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + program);
  }
  return statusOf(status);
}

}  // namespace

std::string CliRun::lastLine() const {
  // With "a\nb\r\n", end is 2, lineStart is 1 and begin is 2, so the result is "b". Output that is
  // empty or holds nothing but line breaks gives an empty string.
  const std::size_t end = out.find_last_not_of("\r\n");
  if (end == std::string::npos) return {};
  const std::size_t lineStart = out.find_last_of("\r\n", end);
  const std::size_t begin = lineStart == std::string::npos ? 0 : lineStart + 1;
  return out.substr(begin, end + 1 - begin);
}

CliProgram::CliProgram() {
  const std::filesystem::path built = PENDROK_CLI_EXECUTABLE;
  const std::filesystem::path tools = PENDROK_TOOLS_DIR;
  // The runs look for the name pendrok-cli here, so the built executable must carry it.
  std::filesystem::copy_file(built, directory() / built.filename());
  std::filesystem::copy_file(tools / "apktool.jar", directory() / "apktool.jar");
  std::filesystem::copy_file(tools / "apksigner.jar", directory() / "apksigner.jar");
}

CliRun CliProgram::run(const std::vector<std::string>& arguments, const Environment& extra) const {
  const std::string program = utf8Path(directory() / "pendrok-cli");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::filesystem::path out = outputs_.path() / "out";
  const std::filesystem::path err = outputs_.path() / "err";
  CliRun result;
  result.exitStatus = spawnAndWait(program, argv, childEnvironment(extra), out.string(), err.string());
  result.out = test::readRaw(out);
  result.err = test::readRaw(err);
  return result;
}

std::unique_ptr<RunningCli> CliProgram::start(const std::vector<std::string>& arguments,
                                              const Environment& extra) const {
  const std::string program = utf8Path(directory() / "pendrok-cli");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::filesystem::path out = outputs_.path() / "out";
  const std::filesystem::path err = outputs_.path() / "err";
  const pid_t pid = spawnOnly(program, argv, childEnvironment(extra), out.string(), err.string());
  return std::make_unique<RunningCli>(pid, out, err);
}

RunningCli::RunningCli(int pid, std::filesystem::path out, std::filesystem::path err)
    : pid_(pid), out_(std::move(out)), err_(std::move(err)) {}

RunningCli::~RunningCli() {
  // With a limit of 0, the first poll collects a child that has already ended, and one still
  // running past the limit is killed, so no zombie is left.
  if (!waited_) wait(0);
}

// Once the child has been waited for, the system may give its id to another process, so waited_
// blocks the call.
bool RunningCli::signal(int number) const { return !waited_ && ::kill(pid_, number) == 0; }

CliRun RunningCli::wait(int timeoutSeconds) {
  CliRun result;
  // A second call has nothing to collect and returns the defaults: exit status -1 and empty texts.
  if (waited_) return result;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  for (;;) {
    // WNOHANG gives 0 while the child runs, so the deadline can be checked between polls; an
    // interrupted call is tried again.
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > giveUp) {
      ::kill(pid_, SIGKILL);
      // This wait blocks until the child is gone and collects its status, 137 if SIGKILL ended it.
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  waited_ = true;
  result.exitStatus = statusOf(status);
  result.out = test::readRaw(out_);
  result.err = test::readRaw(err_);
  return result;
}

int runTool(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return spawnAndWait(program, argv, childEnvironment({}), "/dev/null", "/dev/null");
}

CliRun runToolCapturing(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // A directory per call keeps these files apart from those of a CliProgram.
  const test::TempDir outputs;
  const std::filesystem::path out = outputs.path() / "out";
  const std::filesystem::path err = outputs.path() / "err";
  CliRun result;
  result.exitStatus = spawnAndWait(program, argv, childEnvironment({}), out.string(), err.string());
  result.out = test::readRaw(out);
  result.err = test::readRaw(err);
  return result;
}

std::string utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path pathOf(const std::string& utf8) {
  // The char8_t text tells path that the bytes are UTF-8, whatever the locale.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace pendrok::cli_test
