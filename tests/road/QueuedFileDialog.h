// An open-file dialog for driving the form in tests: it answers each question
// with the next path queued for it, as the operator would have chosen it, or
// with empty text (a cancelled dialog) when none is queued.
#pragma once

#include <deque>
#include <mutex>

#include "ui/UiKit.h"

namespace pendrok::road_test {

class QueuedFileDialog : public ui::FileDialog {
 public:
  void queue(Text path) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(path));
  }

  // Drops the answers no question has taken.
  void clear() {
    std::lock_guard lock(mutex_);
    answers_.clear();
  }

  Text pickFile(const Text&, const Text&, const std::vector<ui::FileFilter>&, const Text&,
                const Text&) override {
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return {};
    Text answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

 private:
  std::mutex mutex_;
  std::deque<Text> answers_;
};

}  // namespace pendrok::road_test
