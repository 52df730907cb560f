// The form as the operator meets it, on the memory kit: a file dialog that
// answers with the paths a test queues, the test's own program directory, a
// recording shell, and the operator's actions as helpers.
#pragma once

#include <cstddef>

#include "app/MainForm.h"
#include "tests/road/QueuedFileDialog.h"
#include "tests/road/RoadServices.h"
#include "ui/memory/MemoryUiKit.h"

namespace pendrok::road {

class RoadForm {
 public:
  explicit RoadForm(const ProgramDirectory& programDirectory, Text keystorePassword = kKeystorePassword);

  // Chooses a file through a picker button: the dialog answers with `path`.
  void pick(TextView pickerButton, const Text& path);
  // Chooses the package to work on, and waits while the form reads its settings.
  void pickApk(const Text& path) {
    pick(u"按钮EX_apk选择", path);
    waitForJobs();
  }
  // Opens a picker whose dialog the operator cancels.
  void cancelPick(TextView pickerButton);
  // Replaces the text of an edit box, as typing would.
  void type(TextView editBox, const Text& text) { kit_.setText(editBox, text); }
  // Clicks a button; false when the click did not reach the form (disabled).
  bool press(TextView button) { return kit_.click(button); }
  // Waits until every job the form started has ended.
  void waitForJobs() { form_.jobs().waitUntilIdle(); }
  // Picks the package, presses 反编译 and waits: whether the unpack succeeded.
  bool unpack(const Text& apkPath) {
    pickApk(apkPath);
    press(u"按钮EX_反编译");
    waitForJobs();
    return kit_.lastActivitySucceeded() == true;
  }

  Text box(TextView editBox) const { return kit_.text(editBox); }
  Bytes picture(TextView pictureBox) const { return kit_.picture(pictureBox); }
  Text log() const { return kit_.text(u"编辑框EX_信息显示"); }
  // Where the log ends now, and what has been appended since.
  std::size_t logMark() const { return log().size(); }
  Text logSince(std::size_t mark) const { return log().substr(mark); }
  std::vector<Text> shellOpened() const { return shell_.opened(); }
  std::vector<ui::MemoryUiKit::MessageBox> messageBoxes() const { return kit_.messageBoxes(); }

  MainForm& form() { return form_; }
  ui::MemoryUiKit& kit() { return kit_; }

 private:
  ui::MemoryUiKit kit_;
  road_test::QueuedFileDialog dialog_;
  ShellRecorder shell_;
  MainForm form_;  // last: it waits for its jobs before the rest goes
};

}  // namespace pendrok::road
