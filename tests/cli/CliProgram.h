// pendrok-cli run as a process from a program directory of the test's own: a
// temporary directory holding copies of pendrok-cli, apktool.jar and
// apksigner.jar, so that the keystore a signing makes lands there and never
// in the build tree.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {

struct CliRun {
  int exitStatus = -1;  // the exit code, or 128 + the signal that ended it
  std::string out;      // standard output
  std::string err;      // standard error
  // The last non-empty line of standard output.
  std::string lastLine() const;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// A pendrok-cli that runs while the test goes on (CliProgram::start): the
// test can send it a signal and then wait for its end. Waited for (and
// killed first, if need be) when it goes out of scope.
class RunningCli {
 public:
  RunningCli(int pid, std::filesystem::path out, std::filesystem::path err);
  ~RunningCli();
  RunningCli(const RunningCli&) = delete;
  RunningCli& operator=(const RunningCli&) = delete;

  int pid() const { return pid_; }
  // Sends the signal; false when the process is gone.
  bool signal(int number) const;
  // Waits for its end (at most `timeoutSeconds`, then kills it with SIGKILL)
  // and gives its exit status and its two output streams.
  CliRun wait(int timeoutSeconds = 300);

 private:
  int pid_;
  std::filesystem::path out_;
  std::filesystem::path err_;
  bool waited_ = false;
};

class CliProgram {
 public:
  CliProgram();

  // Runs pendrok-cli with these arguments and waits for it. The environment
  // is the test's own without PENDROK_KEYSTORE_PASSWORD and
  // PENDROK_KEY_PASSWORD, with the variables of `extra` set (replacing those
  // of the same name).
  CliRun run(const std::vector<std::string>& arguments, const Environment& extra = {}) const;
  // The same, without waiting.
  std::unique_ptr<RunningCli> start(const std::vector<std::string>& arguments, const Environment& extra = {}) const;

  const std::filesystem::path& directory() const { return directory_.path(); }
  std::filesystem::path keystore() const { return directory() / "tavo.keystore"; }
  std::filesystem::path apksigner() const { return directory() / "apksigner.jar"; }

 private:
  test::TempDir directory_;
  test::TempDir outputs_;  // where a run's two output streams are caught
};

// Runs a program (found in the search path) with the arguments; its exit status.
int runTool(const std::string& program, const std::vector<std::string>& arguments);
// The same, with its two output streams caught.
CliRun runToolCapturing(const std::string& program, const std::vector<std::string>& arguments);

// A path as UTF-8 text, for arguments and comparisons.
std::string utf8Path(const std::filesystem::path& path);
// UTF-8 text as a path.
std::filesystem::path pathOf(const std::string& utf8);

}  // namespace pendrok::cli_test
