// The limits of a tool run as the settings give them, and the log line of a
// run that was ended early.
#include <gtest/gtest.h>

#include <optional>

#include "platform/Environment.h"
#include "tests/support/ScopedEnvironment.h"
#include "workspace/CommandRunner.h"

namespace pendrok {
namespace {

using namespace std::chrono_literals;

TEST(ToolLimits, TheSilenceLimitComesFromPendrokToolTimeoutWhenItIsAWholeNumberOfSeconds) {
  const struct {
    std::optional<const char*> setting;
    std::chrono::seconds silence;
  } cases[] = {
      {std::nullopt, 600s}, {"30", 30s}, {"1", 1s},       {"86400", 86400s}, {"0", 600s},
      {"-5", 600s},         {"", 600s},  {"12s", 600s},   {"1.5", 600s},     {" 30", 600s},
  };
  for (const auto& c : cases) {
    const test::ScopedVariable variable("PENDROK_TOOL_TIMEOUT",
                                        c.setting ? std::optional<std::string>(*c.setting) : std::nullopt);
    const ToolLimits limits = ToolLimits::fromSettings(OperatorEnvironment::from(platform::environmentVariable));
    EXPECT_EQ(limits.silence, c.silence) << c.setting.value_or("(unset)");
    EXPECT_EQ(limits.total, 2h) << "the whole run's limit stays";
  }
}

// Only the three ends that cut a run short yield a line. The limit is printed in seconds, 7200 for
// two hours, and a cancelled run names none.
TEST(ToolLimits, ARunEndedEarlySaysWhichToolAndWhy) {
  using platform::ProcessEnd;
  const struct {
    ProcessEnd end;
    std::chrono::seconds limit;
    Text line;
  } cases[] = {
      {ProcessEnd::SilenceLimit, 600s, u"\r\napktool超过600秒无输出，已结束\r\n"},
      {ProcessEnd::TotalLimit, 7200s, u"\r\napktool运行超过7200秒，已结束\r\n"},
      {ProcessEnd::Cancelled, 0s, u"\r\n已取消，apktool已结束\r\n"},
      {ProcessEnd::Exited, 0s, u""},
      {ProcessEnd::NotStarted, 0s, u""},
  };
  for (const auto& c : cases) {
    const RunOutcome outcome{true, c.end, 1, c.limit};
    EXPECT_EQ(earlyEndLine(u"apktool", outcome), c.line);
  }
}

}  // namespace
}  // namespace pendrok
