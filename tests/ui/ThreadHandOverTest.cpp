// The hand-over to the window thread without any window kit: the test's main
// thread is the window thread, and its "message queue" is a count of posted
// wake-ups that it takes itself.
#include "ui/ThreadHandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pendrok::ui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Wake-ups posted to the window thread; it may be told to refuse them, as a
// full or destroyed message queue does.
class PostedWakeUps : public ThreadHandOver::WakeUp {
 public:
  bool wake() override {
    std::lock_guard lock(mutex_);
    if (refusing_) return false;
    ++posted_;
    ++pending_;
    arrived_.notify_all();
    return true;
  }

  void refuse(bool refusing) {
    std::lock_guard lock(mutex_);
    refusing_ = refusing;
  }
  int posted() {
    std::lock_guard lock(mutex_);
    return posted_;
  }
  // Waits until `count` wake-ups have been posted in all; false after ten seconds.
  bool waitUntilPosted(int count) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, 10s, [&] { return posted_ >= count; });
  }
  // Takes one pending wake-up, waiting up to `timeout` for it.
  bool take(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, timeout, [&] { return pending_ > 0; })) return false;
    --pending_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  bool refusing_ = false;
  int posted_ = 0;
  int pending_ = 0;
};

class ThreadHandOverTest : public ::testing::Test {
 protected:
  // The window thread's loop: runs the queued calls at every wake-up until
  // `done`; false after ten seconds.
  bool workUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + 10s;
    while (!done()) {
      if (Clock::now() > deadline) return false;
      if (wakeUps.take(10ms)) handOver->runQueuedCalls();
    }
    return true;
  }

  // Whether a job ends within ten seconds while the window thread does nothing.
  // A job that would never end would hang the test binary, which is then ended.
  template <class T>
  static bool endsByItself(std::future<T>& job) {
    if (job.wait_for(10s) == std::future_status::ready) return true;
    if (job.wait_for(20s) != std::future_status::ready) {
      std::fprintf(stderr, "a caller is stuck in the hand-over; ending the test binary\n");
      std::abort();
    }
    return false;
  }

  template <class T>
  static bool isReady(std::future<T>& job) {
    return job.wait_for(0s) == std::future_status::ready;
  }

  PostedWakeUps wakeUps;
  std::unique_ptr<ThreadHandOver> handOver = std::make_unique<ThreadHandOver>(wakeUps);
  const std::thread::id windowThread = std::this_thread::get_id();
};

TEST_F(ThreadHandOverTest, OnTheWindowThreadAnOperationRunsAtOnceWithoutAWakeUp) {
  EXPECT_TRUE(handOver->onWindowThread());
  std::thread::id ranOn;
  EXPECT_TRUE(handOver->run([&] { ranOn = std::this_thread::get_id(); }));
  EXPECT_EQ(ranOn, windowThread);
  EXPECT_THROW(handOver->run([] { throw std::runtime_error("direct"); }), std::runtime_error);
  EXPECT_EQ(wakeUps.posted(), 0);

  handOver->close();
  bool ran = false;
  EXPECT_FALSE(handOver->run([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST_F(ThreadHandOverTest, ACallFromAnotherThreadWaitsUntilTheWindowThreadHasRunIt) {
  std::thread::id ranOn;
  auto job = std::async(std::launch::async, [&] {
    EXPECT_FALSE(handOver->onWindowThread());
    return handOver->run([&] { ranOn = std::this_thread::get_id(); });
  });
  ASSERT_TRUE(wakeUps.waitUntilPosted(1));
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(isReady(job)) << "the caller returned before the window thread ran its call";
  ASSERT_TRUE(workUntil([&] { return isReady(job); }));
  EXPECT_TRUE(job.get());
  EXPECT_EQ(ranOn, windowThread);
}

TEST_F(ThreadHandOverTest, CallsFromManyThreadsRunOnceEachInTheOrderOfEachThread) {
  constexpr int kThreads = 4, kCalls = 200;
  std::vector<std::vector<int>> seen(kThreads);  // touched on the window thread only
  std::atomic<int> refused{0};
  std::vector<std::future<void>> jobs;
  for (int t = 0; t < kThreads; ++t) {
    jobs.push_back(std::async(std::launch::async, [&, t] {
      for (int i = 0; i < kCalls; ++i) {
        if (!handOver->run([&, t, i] { seen[t].push_back(i); })) ++refused;
      }
    }));
  }
  ASSERT_TRUE(workUntil([&] {
    for (auto& job : jobs) {
      if (!isReady(job)) return false;
    }
    return true;
  }));
  EXPECT_EQ(refused.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kCalls));
    for (int i = 0; i < kCalls; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

TEST_F(ThreadHandOverTest, AnExceptionOnTheWindowThreadIsThrownAgainInTheCaller) {
  auto job = std::async(std::launch::async, [&] {
    handOver->run([] { throw std::runtime_error("thrown on the window thread"); });
  });
  ASSERT_TRUE(workUntil([&] { return isReady(job); }));
  try {
    job.get();
    ADD_FAILURE() << "the caller got no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "thrown on the window thread");
  }

  // The window thread and the hand-over go on working.
  bool ran = false;
  auto next = std::async(std::launch::async, [&] { return handOver->run([&] { ran = true; }); });
  ASSERT_TRUE(workUntil([&] { return isReady(next); }));
  EXPECT_TRUE(next.get());
  EXPECT_TRUE(ran);
}

// Closed from the window thread, from another thread, or by the hand-over
// going away: every waiting caller is released and no call is run.
enum class Ending { CloseOnWindowThread, CloseOnAnotherThread, Destroy };

class ThreadHandOverEnding : public ThreadHandOverTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(ThreadHandOverEnding, ReleasesEveryWaitingCallerWithoutRunningItsCall) {
  constexpr int kCallers = 3;
  std::atomic<int> ran{0};
  std::vector<std::future<bool>> callers;
  for (int i = 0; i < kCallers; ++i) {
    ThreadHandOver* gate = handOver.get();
    callers.push_back(std::async(std::launch::async, [gate, &ran] { return gate->run([&] { ++ran; }); }));
  }
  ASSERT_TRUE(wakeUps.waitUntilPosted(kCallers));
  switch (GetParam()) {
    case Ending::CloseOnWindowThread:
      handOver->close();
      break;
    case Ending::CloseOnAnotherThread:
      std::async(std::launch::async, [&] { handOver->close(); }).get();
      break;
    case Ending::Destroy:
      handOver.reset();
      break;
  }
  for (auto& caller : callers) {
    ASSERT_TRUE(endsByItself(caller));
    EXPECT_FALSE(caller.get());
  }
  if (handOver) {
    EXPECT_TRUE(handOver->isClosed());
    handOver->runQueuedCalls();  // the wake-ups still arrive
    auto late = std::async(std::launch::async, [&] { return handOver->run([&] { ++ran; }); });
    ASSERT_TRUE(endsByItself(late));
    EXPECT_FALSE(late.get());
    EXPECT_EQ(wakeUps.posted(), kCallers) << "a closed hand-over woke the window thread";
  }
  EXPECT_EQ(ran.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, ThreadHandOverEnding,
                         ::testing::Values(Ending::CloseOnWindowThread, Ending::CloseOnAnotherThread,
                                           Ending::Destroy),
                         [](const ::testing::TestParamInfo<Ending>& info) -> std::string {
                           switch (info.param) {
                             case Ending::CloseOnWindowThread: return "CloseOnTheWindowThread";
                             case Ending::CloseOnAnotherThread: return "CloseOnAnotherThread";
                             case Ending::Destroy: return "DestroyTheHandOver";
                           }
                           return "Unknown";
                         });

TEST_F(ThreadHandOverTest, ACallTheWindowThreadHasBegunIsWaitedForAcrossAClose) {
  // The first call closes the window while it runs, as the operator does during
  // a message box; the second waits behind it.
  std::atomic<bool> firstCallerWaitedAfterClose{false};
  std::atomic<bool> secondRan{false};
  std::future<bool> second;
  auto first = std::async(std::launch::async, [&] {
    return handOver->run([&] {
      handOver->close();
      std::this_thread::sleep_for(100ms);
      firstCallerWaitedAfterClose = true;
    });
  });
  ASSERT_TRUE(wakeUps.waitUntilPosted(1));
  second = std::async(std::launch::async, [&] { return handOver->run([&] { secondRan = true; }); });
  ASSERT_TRUE(wakeUps.waitUntilPosted(2));

  ASSERT_TRUE(wakeUps.take(0ms));
  handOver->runQueuedCalls();
  ASSERT_TRUE(endsByItself(first));
  EXPECT_TRUE(first.get()) << "the call that ran was reported as not run";
  EXPECT_TRUE(firstCallerWaitedAfterClose.load());
  ASSERT_TRUE(endsByItself(second));
  EXPECT_FALSE(second.get());
  EXPECT_FALSE(secondRan.load());
}

TEST_F(ThreadHandOverTest, ACallRunsWhileAnEarlierOneRunsAMessageLoopOfItsOwn) {
  // The first call shows a "message box": its loop serves the window thread's
  // wake-ups, and the second caller is done before the first.
  std::atomic<bool> secondRan{false};
  bool secondEndedInsideTheFirst = false;
  std::future<bool> second;
  auto first = std::async(std::launch::async, [&] {
    return handOver->run([&] {
      second = std::async(std::launch::async, [&] { return handOver->run([&] { secondRan = true; }); });
      secondEndedInsideTheFirst = workUntil([&] { return isReady(second); });
    });
  });
  ASSERT_TRUE(workUntil([&] { return isReady(first); }));
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(secondEndedInsideTheFirst);
  EXPECT_TRUE(second.get());
  EXPECT_TRUE(secondRan.load());
}

TEST_F(ThreadHandOverTest, ACallerWhoseWakeUpCannotBePostedDoesNotWait) {
  wakeUps.refuse(true);
  std::atomic<bool> ran{false};
  auto refused = std::async(std::launch::async, [&] { return handOver->run([&] { ran = true; }); });
  ASSERT_TRUE(endsByItself(refused));
  EXPECT_FALSE(refused.get());
  handOver->runQueuedCalls();
  EXPECT_FALSE(ran.load()) << "a withdrawn call was run later";

  // Once wake-ups get through again, so do calls.
  wakeUps.refuse(false);
  EXPECT_FALSE(handOver->isClosed());
  auto next = std::async(std::launch::async, [&] { return handOver->run([&] { ran = true; }); });
  ASSERT_TRUE(workUntil([&] { return isReady(next); }));
  EXPECT_TRUE(next.get());
  EXPECT_TRUE(ran.load());
}

}  // namespace
}  // namespace pendrok::ui
