// The limits and the cancel of a run: a tool that hangs, or one the operator
// stops, is ended with everything it started, promptly, and the outcome says why.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>

#include "platform/CancelSource.h"
#include "platform/Process.h"
#include "tests/platform/PlatformTestSupport.h"

namespace pendrok::platform {
namespace {

using namespace std::chrono_literals;
using test::childWriterSpec;
using test::hex;
using test::runCapturing;
using Clock = std::chrono::steady_clock;

// Generous enough for a loaded machine (and Wine), far below the minute the
// hung children below would sleep.
constexpr auto kPromptly = 15s;

// Every process the child wrote the id of has ended.
void expectNoProcessLeft(const Bytes& output, std::size_t expectedIds) {
  const std::vector<long> ids = test::writtenProcessIds(output);
  ASSERT_EQ(ids.size(), expectedIds) << output;
  for (long id : ids) EXPECT_TRUE(test::processEndsWithin(id, 5)) << "process " << id << " still runs";
}

struct LimitCase {
  const char* name;
  RunLimits limits;
  std::vector<Text> commands;
  ProcessEnd end;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class RunLimitsTable : public ::testing::TestWithParam<LimitCase> {};

TEST_P(RunLimitsTable, EndsTheRunForItsReason) {
  const LimitCase& c = GetParam();
  const auto started = Clock::now();
  const auto run = runCapturing(childWriterSpec(c.commands), c.limits);
  EXPECT_LT(Clock::now() - started, kPromptly);
  EXPECT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.outcome.end, c.end);
  if (c.end == ProcessEnd::Exited) {
    EXPECT_EQ(run.outcome.exitCode, 0);
  } else {
    EXPECT_NE(run.outcome.exitCode, 0);
  }
}

const Text kDot = u"out:" + hex(".");

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLimitsTable,
    ::testing::Values(
        // A child that says nothing for longer than the silence limit.
        LimitCase{"SilentChild", {300ms, 0ms, {}}, {u"sleep:60000"}, ProcessEnd::SilenceLimit},
        // Output now and then restarts the silence limit: five pauses of
        // 150 ms under a limit of 1 s, 750 ms in all.
        LimitCase{"OutputKeepsItGoing",
                  {1000ms, 0ms, {}},
                  {kDot, u"sleep:150", kDot, u"sleep:150", kDot, u"sleep:150", kDot, u"sleep:150", kDot,
                   u"sleep:150", kDot},
                  ProcessEnd::Exited},
        // Talking does not beat the total limit.
        LimitCase{"ChattyChildPastTheTotal",
                  {5000ms, 400ms, {}},
                  {kDot, u"sleep:200", kDot, u"sleep:200", kDot, u"sleep:200", kDot, u"sleep:200", kDot,
                   u"sleep:60000"},
                  ProcessEnd::TotalLimit},
        // The output has ended but the child goes on without a word.
        LimitCase{"ClosedOutputThenSilence", {300ms, 0ms, {}}, {kDot, u"closeout", u"sleep:60000"},
                  ProcessEnd::SilenceLimit},
        // Limits far away change nothing.
        LimitCase{"WithinTheLimits", {60000ms, 60000ms, {}}, {kDot}, ProcessEnd::Exited}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(RunProcessLimits, HungChildIsEndedWithEverythingItStarted) {
  const auto run =
      runCapturing(childWriterSpec({u"mypid", u"grandchild:60000", u"sleep:60000"}), RunLimits{300ms, 0ms, {}});
  EXPECT_EQ(run.outcome.end, ProcessEnd::SilenceLimit);
  expectNoProcessLeft(run.output(), 2);
}

TEST(RunProcessLimits, CancelFromAnotherThreadEndsTheTreeAtOnce) {
  CancelSource cancel;
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);
    cancel.cancel();
  });
  const auto started = Clock::now();
  // No limit at all: only the cancel can end it.
  const auto run = runCapturing(childWriterSpec({u"mypid", u"grandchild:60000", u"sleep:60000"}),
                                RunLimits{0ms, 0ms, {nullptr, &cancel}});
  canceller.join();
  EXPECT_LT(Clock::now() - started, kPromptly);
  EXPECT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.outcome.end, ProcessEnd::Cancelled);
  EXPECT_NE(run.outcome.exitCode, 0);
  expectNoProcessLeft(run.output(), 2);
}

TEST(RunProcessLimits, CancelledSourceStartsNothing) {
  CancelSource cancel;
  cancel.cancel();
  const auto run = runCapturing(childWriterSpec({u"out:" + hex("started")}), RunLimits{0ms, 0ms, {&cancel}});
  EXPECT_FALSE(run.outcome.ran);
  EXPECT_EQ(run.outcome.end, ProcessEnd::Cancelled);
  EXPECT_TRUE(run.chunks.empty());
}

TEST(RunProcessLimits, OneSourceEndsSeveralRunsAtOnce) {
  CancelSource cancel;
  std::vector<test::CapturedRun> runs(3);
  std::vector<std::thread> threads;
  for (auto& run : runs) {
    threads.emplace_back([&run, &cancel] {
      run = runCapturing(childWriterSpec({u"mypid", u"sleep:60000"}), RunLimits{0ms, 0ms, {&cancel}});
    });
  }
  std::this_thread::sleep_for(500ms);
  cancel.cancel();
  for (auto& thread : threads) thread.join();
  for (const auto& run : runs) {
    EXPECT_EQ(run.outcome.end, ProcessEnd::Cancelled);
    expectNoProcessLeft(run.output(), 1);
  }
}

TEST(CancelSource, IsCancelledOnceForGood) {
  CancelSource cancel;
  EXPECT_FALSE(cancel.cancelled());
  cancel.cancel();
  cancel.cancel();
  EXPECT_TRUE(cancel.cancelled());
}

}  // namespace
}  // namespace pendrok::platform
