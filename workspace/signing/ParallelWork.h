// Runs numbered tasks on worker threads, one per processor, while the caller
// goes on with its own work; wait() returns once every task has run. The
// tasks share only the counter of the next task to take (an atomic); each
// writes its result into a slot of its own, which the caller reads after
// wait().
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace pendrok {

class ParallelWork {
 public:
  ParallelWork(std::size_t taskCount, std::function<void(std::size_t)> task);
  ParallelWork(const ParallelWork&) = delete;
  ParallelWork& operator=(const ParallelWork&) = delete;
  ~ParallelWork();

  void wait();

 private:
  void work();

  std::function<void(std::size_t)> task_;
  std::size_t count_;
  std::atomic<std::size_t> next_{0};
  std::vector<std::thread> workers_;
};

}  // namespace pendrok
