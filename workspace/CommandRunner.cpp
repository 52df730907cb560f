// Runs one external program and hands its output to a sink made for that run.
#include "workspace/CommandRunner.h"


#include <charconv>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "workspace/tools/JavaOptions.h"

namespace pendrok {

namespace {

// The platform's limits of one run: the control's (or the settings') limits,
// the process-wide cancel and the run's own.
platform::RunLimits platformLimits(const RunControl& control, ToolLimits& limits) {
  limits = control.limits.value_or(ToolLimits{});
  return platform::RunLimits{limits.silence, limits.total, {&platform::processCancel(), control.cancel.get()}};
}

RunOutcome outcomeOf(const platform::ProcessOutcome& outcome, const ToolLimits& limits) {
  // The limit stays at zero seconds unless one of the two limits ended the run.
  RunOutcome run{outcome.ran, outcome.end, outcome.exitCode, std::chrono::seconds(0)};
  if (outcome.end == platform::ProcessEnd::SilenceLimit) run.limit = limits.silence;
  if (outcome.end == platform::ProcessEnd::TotalLimit) run.limit = limits.total;
  return run;
}

}  // namespace

RunControl RunControl::fromSettings(const OperatorEnvironment& environment,
                                    std::shared_ptr<const platform::CancelSource> cancel) {
  return RunControl{ToolLimits::fromSettings(environment), std::move(cancel),
                    splitJavaOptions(environment.javaOptions.value_or(Text()))};
}

ToolLimits ToolLimits::fromSettings(const OperatorEnvironment& environment) {
  ToolLimits limits;
  const std::optional<Text>& setting = environment.toolTimeout;
  if (!setting) return limits;
  const std::string digits = platform::encodeUtf8(*setting);
  long long seconds = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  if (error == std::errc() && end == digits.data() + digits.size() && seconds >= 1) {
    limits.silence = std::chrono::seconds(seconds);
  }
  return limits;
}

Text earlyEndLine(TextView tool, const RunOutcome& outcome) {
  const Text name(tool);
  switch (outcome.end) {
    case platform::ProcessEnd::SilenceLimit:
      return u"\r\n" + name + u"超过" + decimalText(outcome.limit.count()) + u"秒无输出，已结束\r\n";
    case platform::ProcessEnd::TotalLimit:
      return u"\r\n" + name + u"运行超过" + decimalText(outcome.limit.count()) + u"秒，已结束\r\n";
    case platform::ProcessEnd::Cancelled:
      return u"\r\n已取消，" + name + u"已结束\r\n";
    default:
      return {};
  }
}

Text startFailureLine(TextView tool, const CommandLine& command, const RunOutcome& outcome) {
  if (outcome.ran || outcome.end != platform::ProcessEnd::NotStarted) return {};
  const Text head = u"\r\n无法启动" + Text(tool) + u"：";
  const Text& program = command.program();
  if (program.empty()) return head + u"没有要运行的程序\r\n";
  // A name without a slash or backslash, such as java, is looked up in the search path; something
  // like tools/java is tested as the path it is.
  const bool bareName = program.find(u'/') == Text::npos && program.find(u'\\') == Text::npos;
  const std::optional<Text> found =
      bareName ? platform::findProgramInSearchPath(program)
               : (platform::pathExists(program) ? std::optional<Text>(program) : std::nullopt);
  if (!found) {
    return head + u"找不到程序" + program + (bareName ? u"（不在搜索路径中）" : u"") + u"\r\n";
  }
  // The program exists, so the start itself failed; the path in brackets shows which file the
  // search path led to.
  return head + u"程序" + program + u"（" + *found + u"）无法运行\r\n";
}

RunOutcome CommandRunner::run(const CommandLine& command, const RunControl& control) const {
  if (command.empty()) return {};

  // The sink of this run, made on this thread when the first chunk arrives,
  // so a program that cannot be started (or writes nothing) makes none.
  std::unique_ptr<OutputSink> sink;
  auto onChunk = [this, &sink](BytesView chunk) {
    if (!sink && sinkFactory_) sink = sinkFactory_();
    if (sink) sink->write(chunk);
  };
  ToolLimits limits;
  const platform::RunLimits runLimits = platformLimits(control, limits);
  const platform::ProcessOutcome outcome = platform::runProcess(
      withOperatorJavaOptions(command, control.javaOptions).toProcessSpec(), onChunk, runLimits);
  if (sink) sink->finish();
  return outcomeOf(outcome, limits);
}

CommandRunner CommandRunner::watching(std::function<void(BytesView)> watch) const {
  struct WatchedSink : OutputSink {
    std::function<void(BytesView)> watch;
    std::unique_ptr<OutputSink> next;
    void write(BytesView chunk) override {
      watch(chunk);
      if (next) next->write(chunk);
    }
    void finish() override {
      if (next) next->finish();
    }
  };
  CommandRunner runner;
  runner.bindOutput([watch = std::move(watch), factory = sinkFactory_]() -> std::unique_ptr<OutputSink> {
    auto sink = std::make_unique<WatchedSink>();
    sink->watch = watch;
    if (factory) sink->next = factory();
    return sink;
  });
  return runner;
}

bool CommandRunner::run(const CommandLine& command, int* exitCode) const {
  const RunOutcome outcome = run(command, RunControl{});
  if (!outcome.ran) return false;
  if (exitCode) *exitCode = outcome.exitCode;
  return true;
}

CapturedRun runCapturingOutput(const CommandLine& command, const RunControl& control) {
  CapturedRun run;
  if (command.empty()) return run;
  ToolLimits limits;
  const platform::RunLimits runLimits = platformLimits(control, limits);
  // Output collected before a limit or a cancel struck stays in the result, so `end` has to be
  // looked at to know whether it is complete.
  const platform::ProcessOutcome outcome = platform::runProcess(
      command.toProcessSpec(), [&run](BytesView chunk) { run.output.append(chunk); }, runLimits);
  run.ran = outcome.ran;
  run.exitCode = outcome.exitCode;
  run.end = outcome.end;
  return run;
}

}  // namespace pendrok
