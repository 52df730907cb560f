// Runs one external program hidden, hands every chunk of its output (standard
// output and standard error in one stream) to the output sink bound to the
// runner, waits for its end, and tells how it ended.
//
// Every run has two limits (ToolLimits): on silence (no output and no exit)
// and on its whole time; past one, the program's whole process tree is ended.
// Every run also ends at once when the process-wide cancel
// (platform::processCancel(), the command line's Ctrl-C) or the run's own
// cancel source is cancelled. So no run waits without end.
//
// The runner keeps no state of a run in the object: the command, the pipe and
// the output sink of a run live in that call of run(), so runs on several
// threads proceed at once. Bind the output before the first run.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/CancelSource.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "workspace/OperatorEnvironment.h"
#include "workspace/CommandLine.h"

namespace pendrok {

// Receives the output of one run, chunk by chunk, on the thread that runs it.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // At most 4096 bytes exactly as the child wrote them; valid during the call.
  virtual void write(BytesView chunk) = 0;
  // The run has ended: no more chunks follow.
  virtual void finish() {}
};

// How long a tool may run: generous, as one repack of a large client takes
// minutes; they are there to end a tool that hangs, not a slow one.
struct ToolLimits {
  std::chrono::seconds silence{10 * 60};
  std::chrono::seconds total{2 * 60 * 60};

  // The defaults, with the silence limit from PENDROK_TOOL_TIMEOUT (whole
  // seconds, at least 1) when it is set to such a number.
  static ToolLimits fromSettings(const OperatorEnvironment& environment);
};

// What a run is watched with besides its program's own end, and the
// operator's options for the Java virtual machine.
struct RunControl {
  // nullopt: the defaults. A front end gives ToolLimits::fromSettings.
  std::optional<ToolLimits> limits;
  // The run's own cancel (a job's), beside the process-wide one; may be null.
  std::shared_ptr<const platform::CancelSource> cancel;
  // The operator's own options for java, put after Pendrok's (JavaOptions.h).
  std::vector<Text> javaOptions;

  // The control a front end gives its jobs: the limits and the Java options
  // of the operator's environment, and the job's cancel.
  static RunControl fromSettings(const OperatorEnvironment& environment,
                                 std::shared_ptr<const platform::CancelSource> cancel = nullptr);
};

// How a run ended.
struct RunOutcome {
  // The program was started and has ended, on its own or ended by the run.
  bool ran = false;
  // Why it ended; Cancelled with `ran` false: the cancel came before the start.
  platform::ProcessEnd end = platform::ProcessEnd::NotStarted;
  int exitCode = -1;
  // The limit that ended it, for SilenceLimit and TotalLimit.
  std::chrono::seconds limit{0};

  // Ended by a limit or a cancel rather than on its own.
  bool endedEarly() const {
    return end == platform::ProcessEnd::SilenceLimit || end == platform::ProcessEnd::TotalLimit ||
           end == platform::ProcessEnd::Cancelled;
  }
  bool cancelled() const { return end == platform::ProcessEnd::Cancelled; }
  // It ended on its own with status 0.
  bool succeeded() const { return end == platform::ProcessEnd::Exited && exitCode == 0; }
};

// The log line of a run that was ended early, naming the tool and why
// ("\r\n<tool>超过N秒无输出，已结束\r\n"); empty for a run that ended on its own.
Text earlyEndLine(TextView tool, const RunOutcome& outcome);

// The log line of a run whose program could not be started, naming the tool
// and the cause: "\r\n无法启动apktool：找不到程序java（不在搜索路径中）\r\n", or,
// for a program that is there, "…：程序java（<path>）无法运行…"; empty for any
// run that started (or was cancelled before its start).
Text startFailureLine(TextView tool, const CommandLine& command, const RunOutcome& outcome);

class CommandRunner {
 public:
  using SinkFactory = std::function<std::unique_ptr<OutputSink>()>;

  // The output event's binding: every run that writes output gets a new sink,
  // made on the run's thread when its first chunk arrives.
  void bindOutput(SinkFactory factory) { sinkFactory_ = std::move(factory); }

  // A runner whose runs hand every chunk to `watch` too (on the run's
  // thread), then to this runner's binding: a job that reads what a tool
  // says beside logging it.
  CommandRunner watching(std::function<void(BytesView)> watch) const;

  // How the run ended; NotStarted when the command is empty or the program
  // cannot be started, in which case no output is handed on.
  RunOutcome run(const CommandLine& command, const RunControl& control) const;

  // True when the program was started and has ended, whatever its exit status
  // (ended early too: its status is then not 0); false when the command is
  // empty or the program cannot be started. The exit status, when wanted,
  // goes to `exitCode`. Runs with the settings' limits and the process-wide cancel.
  bool run(const CommandLine& command, int* exitCode = nullptr) const;

 private:
  SinkFactory sinkFactory_;
};

// A run whose output is kept rather than logged (a tool's answer that Pendrok
// reads itself).
struct CapturedRun {
  bool ran = false;  // as CommandRunner::run
  int exitCode = -1;
  platform::ProcessEnd end = platform::ProcessEnd::NotStarted;
  Bytes output;
};
CapturedRun runCapturingOutput(const CommandLine& command, const RunControl& control = {});

}  // namespace pendrok
