// A file dialog for form tests: records every question and gives the answers
// queued beforehand (empty text, a cancel, once they run out).
#pragma once

#include <deque>
#include <vector>

#include "ui/UiKit.h"

namespace pendrok::test {

class RecordingFileDialog : public ui::FileDialog {
 public:
  struct Question {
    Text title;
    Text initialFile;
    std::vector<ui::FileFilter> filters;
    Text initialDirectory;
    Text defaultExtension;
  };

  void answer(Text path) { answers_.push_back(std::move(path)); }

  Text pickFile(const Text& title, const Text& initialFile, const std::vector<ui::FileFilter>& filters,
                const Text& initialDirectory, const Text& defaultExtension) override {
    questions.push_back(Question{title, initialFile, filters, initialDirectory, defaultExtension});
    if (answers_.empty()) return {};
    Text path = std::move(answers_.front());
    answers_.pop_front();
    return path;
  }

  std::vector<Question> questions;

 private:
  std::deque<Text> answers_;
};

}  // namespace pendrok::test
