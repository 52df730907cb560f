// Runs numbered tasks on worker threads, at most one per processor (or as
// many as the work's share allows), while the caller goes on with its own
// work; wait() returns once every task has run or been skipped. The tasks
// share only the counter of the next task to take (an atomic); each writes
// its result into a slot of its own, which the caller reads after wait().
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace pendrok {

// How much of the machine a piece of work may take, and when to give it up.
// A batch runs several variants at once, each with its share of the
// processors, so that variants times threads stay within them.
struct WorkShare {
  unsigned threads = 0;          // at most this many worker threads at once; 0: one per processor
  std::function<bool()> stopped;  // asked before each task (from the workers); true: the rest is skipped

  // The worker threads for `tasks` tasks: the share, never more than the
  // processors or the tasks, and at least one.
  std::size_t threadsFor(std::size_t tasks) const;
  bool stopRequested() const { return stopped && stopped(); }
};

class ParallelWork {
 public:
  ParallelWork(std::size_t taskCount, std::function<void(std::size_t)> task, const WorkShare& share = {});
  ParallelWork(const ParallelWork&) = delete;
  ParallelWork& operator=(const ParallelWork&) = delete;
  ~ParallelWork();

  void wait();
  // Whether tasks were skipped because the work was stopped (after wait()).
  bool stopped() const { return stopped_; }

 private:
  void work();

  std::function<void(std::size_t)> task_;
  std::function<bool()> stop_;
  std::size_t count_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::vector<std::thread> workers_;
};

}  // namespace pendrok
