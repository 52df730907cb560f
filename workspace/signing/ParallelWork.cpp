/*
 * Starts up to one thread per processor, each pulling the next task number from a shared counter
 * until none is left, and joins them.
 */
#include "workspace/signing/ParallelWork.h"

#include <algorithm>

namespace pendrok {

ParallelWork::ParallelWork(std::size_t taskCount, std::function<void(std::size_t)> task)
    : task_(std::move(task)), count_(taskCount) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min(processors, taskCount);
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ParallelWork::~ParallelWork() { wait(); }

void ParallelWork::work() {
  // The atomic increment hands each index to one thread; a thread stops at its first index past
  // the end.
  for (std::size_t index = next_++; index < count_; index = next_++) task_(index);
}

void ParallelWork::wait() {
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

}  // namespace pendrok
