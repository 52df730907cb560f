// Runs one external program hidden, hands every chunk of its output (standard
// output and standard error in one stream) to the output sink bound to the
// runner, waits for its end, and tells whether it could be run.
//
// The runner keeps no state of a run in the object: the command, the pipe and
// the output sink of a run live in that call of run(), so runs on several
// threads proceed at once. Bind the output before the first run.
#pragma once

#include <functional>
#include <memory>

#include "platform/Text.h"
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

class CommandRunner {
 public:
  using SinkFactory = std::function<std::unique_ptr<OutputSink>()>;

  // The output event's binding: every run that writes output gets a new sink,
  // made on the run's thread when its first chunk arrives.
  void bindOutput(SinkFactory factory) { sinkFactory_ = std::move(factory); }

  // True when the program was started and has ended, whatever its exit status;
  // false when the command is empty or the program cannot be started, in which
  // case no output is handed on. The exit status, when wanted, goes to `exitCode`.
  bool run(const CommandLine& command, int* exitCode = nullptr) const;

 private:
  SinkFactory sinkFactory_;
};

// A run whose output is kept rather than logged (a tool's answer that Pendrok
// reads itself).
struct CapturedRun {
  bool ran = false;  // as CommandRunner::run
  int exitCode = -1;
  Bytes output;
};
CapturedRun runCapturingOutput(const CommandLine& command);

}  // namespace pendrok
