// Windows rules of the runner: the command-line buffer, variable names without
// regard to case, and handles that a child must not inherit.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <utility>

#include "platform/Process.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/TestSupport.h"

namespace pendrok::platform {
namespace {

using test::childWriterSpec;
using test::runCapturing;

class CommandLineLength : public ::testing::TestWithParam<std::size_t> {};

// The child reports the length of the command line it was given; the line is
// padded with a final argument to the length under test.
TEST_P(CommandLineLength, IsCutTo4095Characters) {
  const std::size_t length = GetParam();
  ProcessSpec spec = childWriterSpec({u"cmdlen"});
  spec.windowsCommandLine += u" ";
  ASSERT_LT(spec.windowsCommandLine.size(), length);
  spec.windowsCommandLine += Text(length - spec.windowsCommandLine.size(), u'x');
  auto run = runCapturing(spec);
  ASSERT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.output(), std::to_string(std::min<std::size_t>(length, 4095)));
}

INSTANTIATE_TEST_SUITE_P(Lengths, CommandLineLength,
                         ::testing::Values(std::size_t{300}, std::size_t{4094}, std::size_t{4095},
                                           std::size_t{4096}, std::size_t{9000}));

TEST(RunProcessOnWindows, ExtraVariableReplacesOneOfAnyLetterCase) {
  test::ScopedVariable inherited(u"PENDROK_TEST_CASED", u"parent value");
  ProcessSpec spec = childWriterSpec({u"env:PENDROK_TEST_CASED"});
  spec.extraEnvironment = {{u"pendrok_test_cased", u"child value"}};
  auto run = runCapturing(spec);
  ASSERT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.output(), "child value");
}

TEST(RunProcessOnWindows, RefusesAnExtraVariableThatCannotBeOne) {
  ProcessSpec spec = childWriterSpec({u"out:78"});
  spec.extraEnvironment = {{u"A=B", u"x"}};
  auto run = runCapturing(spec);
  EXPECT_FALSE(run.outcome.ran);
  EXPECT_TRUE(run.chunks.empty());
}

// Another run on another thread has an inheritable write end open while this
// child starts; if the child inherited it, that other run would not see the end
// of its pipe until this child ended. Here the test plays the other run: it
// closes its write end while the child still runs and must see the end at once.
TEST(RunProcessOnWindows, ChildInheritsNoOtherInheritableHandle) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE otherRead = nullptr;
  HANDLE otherWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&otherRead, &otherWrite, &inheritable, 0));

  test::TempDir dir;
  const Text release = dir.file("release");
  std::promise<void> childRunning;
  ProcessOutcome outcome;
  std::thread runner([&] {
    bool first = true;
    outcome = runProcess(
        childWriterSpec({u"out:" + test::hex("running"), u"waitfor:" + release}),
        [&](BytesView) {
          if (std::exchange(first, false)) childRunning.set_value();
        });
    if (first) childRunning.set_value();  // it never ran: let the test go on and fail
  });
  childRunning.get_future().wait();

  CloseHandle(otherWrite);
  auto endSeen = std::async(std::launch::async, [otherRead] {
    char byte = 0;
    DWORD read = 0;
    return !ReadFile(otherRead, &byte, 1, &read, nullptr) && GetLastError() == ERROR_BROKEN_PIPE;
  });
  // Only a guard against hanging: a leaked handle keeps the pipe open until
  // the child is released below, however long the test waits.
  const bool endedWhileChildRan = endSeen.wait_for(std::chrono::seconds(30)) == std::future_status::ready;

  test::writeRaw(test::fsPath(release), "");
  runner.join();
  EXPECT_TRUE(endedWhileChildRan);
  EXPECT_TRUE(endSeen.get());
  EXPECT_TRUE(outcome.ran);
  CloseHandle(otherRead);
}

}  // namespace
}  // namespace pendrok::platform
