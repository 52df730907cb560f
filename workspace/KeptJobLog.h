// A job log kept in memory, for a step that runs beside others and whose
// lines join another log once it has ended. Callable from any thread.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "workspace/JobLog.h"

namespace pendrok {

class KeptJobLog : public JobLog {
 public:
  void append(const Text& text) override { keep(false, text); }
  void appendFailure(const Text& text) override { keep(true, text); }

  // Appends every message kept, in order, to `log`, failures as failures.
  void replayInto(JobLog& log) const {
    std::lock_guard lock(mutex_);
    for (const auto& [failure, text] : messages_) failure ? log.appendFailure(text) : log.append(text);
  }

 private:
  void keep(bool failure, const Text& text) {
    std::lock_guard lock(mutex_);
    messages_.emplace_back(failure, text);
  }

  mutable std::mutex mutex_;
  std::vector<std::pair<bool, Text>> messages_;  // (a failure, the message)
};

}  // namespace pendrok
