/*
 * Keeps atomic counts of a batch's variants and builds the progress text from them whenever the
 * terminal drawer calls back. Each report updates its counts before asking for a redraw. Without a
 * drawer the counts still move, but nothing is drawn.
 */
#include "app/cli/BatchProgress.h"

#include <ostream>

namespace pendrok::cli {

BatchProgress::BatchProgress(std::ostream& err, std::size_t total, bool enabled) : total_(total) {
  if (!enabled) return;
  drawing_ = std::make_unique<TerminalProgress>(err, outputMutex_);
  drawing_->showLine([this] { return line(); });
}

BatchProgress::~BatchProgress() { stop(); }

void BatchProgress::stop() {
  if (drawing_) drawing_->stop();
}

void BatchProgress::variantsBegin() {
  variantsBegun_.store(true);
  changed();
}

void BatchProgress::started() {
  running_.fetch_add(1);
  changed();
}

// A failed variant counts as done too: with a total of 5, two started() calls and one
// finished(false) give "1/5 done, 1 running, 1 failed".
void BatchProgress::finished(bool produced) {
  if (!produced) failed_.fetch_add(1);
  done_.fetch_add(1);
  running_.fetch_sub(1);
  changed();
}

std::string BatchProgress::line() const {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
  if (!variantsBegun_.load()) return "batch: unpacking the client, " + std::to_string(elapsed) + " s";
  return "batch: " + std::to_string(done_.load()) + "/" + std::to_string(total_) + " done, " +
         std::to_string(running_.load()) + " running, " + std::to_string(failed_.load()) + " failed, " +
         std::to_string(elapsed) + " s";
}

void BatchProgress::changed() {
  if (drawing_) drawing_->redraw();
}

}  // namespace pendrok::cli
