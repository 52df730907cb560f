// The door to the window thread on its own: where operations run and what a
// failing one hands back to its caller.
#include "ui/win32/WindowThreadGate.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "tests/win32/WindowTestSupport.h"

namespace pendrok::ui::win32 {
namespace {

using namespace std::chrono_literals;

TEST(WindowThreadGate, RunsEveryOperationOnTheWindowThread) {
  WindowThreadGate gate;
  ASSERT_TRUE(gate.ready());
  const DWORD windowThread = GetCurrentThreadId();
  DWORD ranOn = 0;
  // Nothing pumps messages here, so a call from the window thread itself has to run the operation
  // before it returns.
  EXPECT_TRUE(gate.run([&] { ranOn = GetCurrentThreadId(); }));
  EXPECT_EQ(ranOn, windowThread);

  auto job = std::async(std::launch::async, [&] { return gate.run([&] { ranOn = GetCurrentThreadId(); }); });
  // Clears the first call's result, so the check below can pass only through the second call,
  // whose operation waits for the pumping that follows.
  ranOn = 0;
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return job.wait_for(0s) == std::future_status::ready; }));
  EXPECT_TRUE(job.get());
  EXPECT_EQ(ranOn, windowThread);
}

TEST(WindowThreadGate, AnExceptionOfTheOperationReachesTheWaitingCaller) {
  WindowThreadGate gate;
  auto job = std::async(std::launch::async, [&] { gate.run([] { throw std::runtime_error("on the window thread"); }); });
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return job.wait_for(0s) == std::future_status::ready; }));
  // get() rethrows here what run() threw on the job thread, which shows that the exception crossed
  // back from the window thread.
  EXPECT_THROW(job.get(), std::runtime_error);
  // The gate still works afterwards.
  auto next = std::async(std::launch::async, [&] { return gate.run([] {}); });
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return next.wait_for(0s) == std::future_status::ready; }));
  EXPECT_TRUE(next.get());
}

TEST(WindowThreadGate, OnceClosedNothingRunsAndNoCallerWaits) {
  WindowThreadGate gate;
  bool ran = false;
  auto waiting = std::async(std::launch::async, [&] { return gate.run([&] { ran = true; }); });
  // Should the job start later than this, it meets a closed gate instead, and the expected result
  // is still false.
  std::this_thread::sleep_for(100ms);  // queued; the window thread does not pump
  gate.close();
  // This wait dispatches no messages, so close() itself must have released the caller.
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  EXPECT_FALSE(gate.run([&] { ran = true; }));
  auto late = std::async(std::launch::async, [&] { return gate.run([&] { ran = true; }); });
  ASSERT_EQ(late.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(late.get());
  // Gives any operation left in the queue its chance to run before `ran` is checked.
  test::pumpMessagesFor(100ms);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace pendrok::ui::win32
