// Jobs on detached threads, counted so that they can be waited for.
#include "workspace/ToolJob.h"

#include <exception>
#include <system_error>
#include <thread>

namespace pendrok {

bool JobTracker::start(std::function<void()> body) {
  // Counted before the thread exists, so a waiter never misses a job that has
  // been started but has not yet begun.
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  try {
    std::thread([this, body = std::move(body)]() mutable { runToEnd(std::move(body)); }).detach();
  } catch (const std::system_error&) {
    finished();
    return false;
  } catch (...) {
    finished();
    throw;
  }
  return true;
}

void JobTracker::runToEnd(std::function<void()> body) noexcept {
  std::exception_ptr escaped;
  try {
    body();
  } catch (...) {
    escaped = std::current_exception();
  }
  body = nullptr;  // what the job holds is released before it counts as ended
  finished();
  // Thrown again out of this noexcept function, the error ends the process
  // through std::terminate, which reports it. The tracker is not touched here:
  // a waiter may already have destroyed it.
  if (escaped) std::rethrow_exception(escaped);
}

void JobTracker::finished() {
  std::lock_guard lock(mutex_);
  --running_;
  if (running_ == 0) idle_.notify_all();
}

void JobTracker::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

bool JobTracker::waitUntilIdleFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

int JobTracker::runningJobs() const {
  std::lock_guard lock(mutex_);
  return running_;
}

}  // namespace pendrok
