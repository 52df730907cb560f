// The limits of one run of an external program against the clock, shared by
// the POSIX and the Windows runner: the silence limit counts from the last
// output (or the start), the total limit from the start. One run's own; not
// shared between threads.
#pragma once

#include <algorithm>
#include <chrono>

#include "platform/Process.h"

namespace pendrok::platform {

// Whether any of the run's cancel sources has been cancelled.
inline bool anyCancelled(const RunLimits& limits) {
  return std::any_of(limits.cancels.begin(), limits.cancels.end(),
                     [](const CancelSource* source) { return source && source->cancelled(); });
}

class RunDeadlines {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RunDeadlines(const RunLimits& limits)
      : limits_(limits), started_(Clock::now()), lastOutput_(started_) {}

  void outputArrived() { lastOutput_ = Clock::now(); }

  // The limit that has passed, or Exited for none.
  ProcessEnd passed() const {
    const auto now = Clock::now();
    if (limits_.total.count() > 0 && now >= started_ + limits_.total) return ProcessEnd::TotalLimit;
    if (limits_.silence.count() > 0 && now >= lastOutput_ + limits_.silence) return ProcessEnd::SilenceLimit;
    return ProcessEnd::Exited;
  }

  // Milliseconds until the nearest limit (at least 1, at most a minute: a
  // waiter looks again then), or -1 for none.
  long timeoutMs() const {
    Clock::time_point nearest = Clock::time_point::max();
    if (limits_.total.count() > 0) nearest = std::min(nearest, started_ + limits_.total);
    if (limits_.silence.count() > 0) nearest = std::min(nearest, lastOutput_ + limits_.silence);
    if (nearest == Clock::time_point::max()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nearest - Clock::now()).count() + 1;
    return static_cast<long>(std::clamp<long long>(left, 1, 60'000));
  }

 private:
  const RunLimits& limits_;
  Clock::time_point started_;
  Clock::time_point lastOutput_;
};

}  // namespace pendrok::platform
