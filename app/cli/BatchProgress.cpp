#include "app/cli/BatchProgress.h"

#include <ostream>

namespace pendrok::cli {

namespace {
constexpr const char* kClearLine = "\r\033[K";
}

BatchProgress::BatchProgress(std::ostream& err, std::size_t total, bool enabled) : err_(err), total_(total) {
  if (enabled) ticker_ = std::thread([this] { tick(); });
}

BatchProgress::~BatchProgress() { stop(); }

void BatchProgress::stop() {
  if (!ticker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wakeUp_.notify_all();
  ticker_.join();
  err_ << kClearLine << std::flush;
}

void BatchProgress::variantsBegin() {
  variantsBegun_.store(true);
  wake();
}

void BatchProgress::started() {
  running_.fetch_add(1);
  wake();
}

void BatchProgress::finished(bool produced) {
  if (!produced) failed_.fetch_add(1);
  done_.fetch_add(1);
  running_.fetch_sub(1);
  wake();
}

std::string BatchProgress::line() const {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
  if (!variantsBegun_.load()) return "batch: unpacking the client, " + std::to_string(elapsed) + " s";
  return "batch: " + std::to_string(done_.load()) + "/" + std::to_string(total_) + " done, " +
         std::to_string(running_.load()) + " running, " + std::to_string(failed_.load()) + " failed, " +
         std::to_string(elapsed) + " s";
}

void BatchProgress::wake() {
  {
    std::lock_guard lock(mutex_);
    changed_ = true;
  }
  wakeUp_.notify_all();
}

void BatchProgress::tick() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    changed_ = false;
    lock.unlock();
    err_ << kClearLine << line() << std::flush;
    lock.lock();
    wakeUp_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_ || changed_; });
  }
}

}  // namespace pendrok::cli
