// The batch's progress line on a terminal: "batch: unpacking the client, <n> s"
// while the steps done once run, then "batch: <done>/<total> done, <running>
// running, <failed> failed, <n> s", the seconds since the batch began; drawn
// by the command line's terminal progress (TerminalProgress), redrawn once a
// second and on every change, cleared at the end. Nothing is written when
// standard error is not a terminal.
//
// Threading: the workers report through started()/finished() (atomics and a
// redraw request); the terminal progress's own thread draws; only that thread
// and stop() write to the stream, and the batch writes its own lines only
// after stop().
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>

#include "app/cli/TerminalProgress.h"

namespace pendrok::cli {

class BatchProgress {
 public:
  // Draws only when `enabled` (standard error is a terminal).
  BatchProgress(std::ostream& err, std::size_t total, bool enabled);
  ~BatchProgress();  // stop()
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  // Ends the drawing and clears the line; the caller may write to the stream
  // afterwards. Idempotent.
  void stop();

  // The steps done once have ended: the variants begin.
  void variantsBegin();
  void started();
  void finished(bool produced);

  // The line as it stands.
  std::string line() const;

 private:
  void changed();

  const std::size_t total_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::atomic<bool> variantsBegun_{false};
  std::atomic<std::size_t> running_{0};
  std::atomic<std::size_t> done_{0};
  std::atomic<std::size_t> failed_{0};

  std::mutex outputMutex_;                    // every write to the terminal
  std::unique_ptr<TerminalProgress> drawing_;  // null off a terminal
};

}  // namespace pendrok::cli
