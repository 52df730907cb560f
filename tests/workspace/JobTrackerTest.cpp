/*
 * Runs jobs through a tracker and checks its count and its waits against jobs held back by a
 * promise. A job counts from the return of start until it has ended and its captures are gone, and
 * an exception escaping a job ends the process.
 */
#include "workspace/ToolJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace pendrok {
namespace {

TEST(JobTracker, JobsRunOnTheirOwnThreadsAndAreCountedUntilTheyEnd) {
  JobTracker tracker;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ended{0};
  std::atomic<bool> ranOnCaller{false};
  const auto caller = std::this_thread::get_id();

  for (int i = 0; i < 3; ++i) {
    // Each job copies the shared future; the rest is captured by reference, so the test waits for
    // idle before its locals go.
    ASSERT_TRUE(tracker.start([&, released] {
      if (std::this_thread::get_id() == caller) ranOnCaller = true;
      released.wait();
      ++ended;
    }));
  }
  // Exact without timing, as no job can end before the release.
  EXPECT_EQ(tracker.runningJobs(), 3);

  release.set_value();
  tracker.waitUntilIdle();
  EXPECT_EQ(ended, 3);
  EXPECT_EQ(tracker.runningJobs(), 0);
  EXPECT_FALSE(ranOnCaller);
}

TEST(JobTracker, WaitingWithoutJobsReturnsAtOnce) {
  JobTracker tracker;
  tracker.waitUntilIdle();
  EXPECT_EQ(tracker.runningJobs(), 0);
}

TEST(JobTracker, ABoundedWaitTellsWhetherTheJobsHaveEnded) {
  JobTracker tracker;
  std::promise<void> release;
  ASSERT_TRUE(tracker.start([ended = release.get_future().share()] { ended.wait(); }));
  EXPECT_FALSE(tracker.waitUntilIdleFor(std::chrono::milliseconds(50)));
  EXPECT_EQ(tracker.runningJobs(), 1);
  release.set_value();
  EXPECT_TRUE(tracker.waitUntilIdleFor(std::chrono::seconds(30)));
  EXPECT_EQ(tracker.runningJobs(), 0);
}

TEST(JobTracker, WhatAJobHoldsIsReleasedBeforeItCountsAsEnded) {
  JobTracker tracker;
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  // The move leaves the job as sole owner, so any leftover copy of it would keep watch alive.
  ASSERT_TRUE(tracker.start([held = std::move(held)] {}));
  tracker.waitUntilIdle();
  EXPECT_TRUE(watch.expired());
}

TEST(JobTrackerDeathTest, ErrorEscapingAJobEndsTheProcess) {
  // Runs the child by starting the test program afresh, because forking a process with threads is
  // unreliable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        JobTracker tracker;
        tracker.start([] { throw std::runtime_error("job went wrong"); });
        tracker.waitUntilIdle();
        std::this_thread::sleep_for(std::chrono::seconds(10));
      },
      "job went wrong");
}

}  // namespace
}  // namespace pendrok
