// Runs one external program and hands its output to a sink made for that run.
#include "workspace/CommandRunner.h"

namespace pendrok {

bool CommandRunner::run(const CommandLine& command, int* exitCode) const {
  if (command.empty()) return false;

  // The sink of this run, made on this thread when the first chunk arrives,
  // so a program that cannot be started (or writes nothing) makes none.
  std::unique_ptr<OutputSink> sink;
  auto onChunk = [this, &sink](BytesView chunk) {
    if (!sink && sinkFactory_) sink = sinkFactory_();
    if (sink) sink->write(chunk);
  };
  platform::ProcessOutcome outcome = platform::runProcess(command.toProcessSpec(), onChunk);
  if (!outcome.ran) return false;

  if (sink) sink->finish();
  if (exitCode) *exitCode = outcome.exitCode;
  return true;
}

CapturedRun runCapturingOutput(const CommandLine& command) {
  CapturedRun run;
  if (command.empty()) return run;
  const platform::ProcessOutcome outcome =
      platform::runProcess(command.toProcessSpec(), [&run](BytesView chunk) { run.output.append(chunk); });
  run.ran = outcome.ran;
  run.exitCode = outcome.exitCode;
  return run;
}

}  // namespace pendrok
