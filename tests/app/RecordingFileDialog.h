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

  // Answers for the questions of several files and of a folder, likewise.
  void answerFiles(std::vector<Text> paths) { fileAnswers_.push_back(std::move(paths)); }
  void answerFolder(Text path) { folderAnswers_.push_back(std::move(path)); }

  std::vector<Text> pickFiles(const Text& title, const std::vector<ui::FileFilter>& filters) override {
    questions.push_back(Question{title, {}, filters, {}, {}});
    if (fileAnswers_.empty()) return {};
    std::vector<Text> paths = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    return paths;
  }

  Text pickFolder(const Text& title) override {
    questions.push_back(Question{title, {}, {}, {}, {}});
    if (folderAnswers_.empty()) return {};
    Text path = std::move(folderAnswers_.front());
    folderAnswers_.pop_front();
    return path;
  }

  std::vector<Question> questions;

 private:
  std::deque<Text> answers_;
  std::deque<std::vector<Text>> fileAnswers_;
  std::deque<Text> folderAnswers_;
};

}  // namespace pendrok::test
