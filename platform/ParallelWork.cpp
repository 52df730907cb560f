#include "platform/ParallelWork.h"

#include <algorithm>

namespace pendrok {

std::size_t WorkShare::threadsFor(std::size_t tasks) const {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t allowed = threads ? std::min<std::size_t>(threads, processors) : processors;
  return std::max<std::size_t>(1, std::min(allowed, tasks));
}

ParallelWork::ParallelWork(std::size_t taskCount, std::function<void(std::size_t)> task, const WorkShare& share)
    : task_(std::move(task)), stop_(share.stopped), count_(taskCount) {
  const std::size_t threads = taskCount ? share.threadsFor(taskCount) : 0;
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ParallelWork::~ParallelWork() { wait(); }

void ParallelWork::work() {
  for (std::size_t index = next_++; index < count_; index = next_++) {
    if (stopped_ || (stop_ && stop_())) {
      stopped_ = true;
      return;
    }
    task_(index);
  }
}

void ParallelWork::wait() {
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

}  // namespace pendrok
