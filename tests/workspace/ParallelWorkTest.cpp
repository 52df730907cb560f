// The signer's hashing threads: never more at once than the work's share
// allows (a batch's variant gets its part of the processors), every task run
// once; and a share that is stopped skips the tasks not yet begun.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ParallelWork.h"

namespace pendrok {
namespace {

using namespace std::chrono_literals;

// Runs `tasks` tasks that each take a moment; the most that ran at once.
unsigned mostAtOnce(std::size_t tasks, const WorkShare& share, std::vector<int>& runs) {
  runs.assign(tasks, 0);
  std::atomic<unsigned> running{0};
  std::atomic<unsigned> most{0};
  ParallelWork work(tasks, [&](std::size_t i) {
    const unsigned now = ++running;
    unsigned seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(2ms);
    ++runs[i];
    --running;
  }, share);
  work.wait();
  EXPECT_FALSE(work.stopped());
  return most.load();
}

TEST(ParallelWork, RunsEveryTaskOnceOnNoMoreThreadsThanItsShare) {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  struct Case {
    unsigned threads;   // the share; 0: one per processor
    unsigned atMost;
  };
  for (const Case& testCase : {Case{1, 1}, Case{2, std::min(2u, processors)}, Case{0, processors},
                               Case{processors + 8, processors}}) {
    SCOPED_TRACE(testCase.threads);
    std::vector<int> runs;
    const unsigned most = mostAtOnce(64, WorkShare{testCase.threads, {}}, runs);
    EXPECT_LE(most, testCase.atMost);
    EXPECT_GE(most, 1u);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 64);
  }
  EXPECT_EQ((WorkShare{3, {}}.threadsFor(2)), std::min(2u, processors)) << "no more threads than tasks";
  EXPECT_EQ((WorkShare{1, {}}.threadsFor(1000)), 1u);
}

TEST(ParallelWork, AStoppedShareSkipsTheTasksNotBegun) {
  std::atomic<int> ran{0};
  std::atomic<bool> stop{false};
  ParallelWork work(1000, [&](std::size_t) {
    if (++ran == 10) stop = true;
  }, WorkShare{2, [&stop] { return stop.load(); }});
  work.wait();
  EXPECT_TRUE(work.stopped());
  EXPECT_GE(ran.load(), 10);
  EXPECT_LE(ran.load(), 11) << "each thread finishes only the task it had begun";
}

}  // namespace
}  // namespace pendrok
