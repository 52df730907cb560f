// The log: the tall edit box at the right of the window, to which every part
// of Pendrok tells the operator what it does. Text is only ever added at its end.
#pragma once

#include <atomic>

#include "platform/Text.h"
#include "ui/UiKit.h"
#include "workspace/JobLog.h"

namespace pendrok {

class LogPanel : public JobLog {
 public:
  // `editBox` is the form's member that the window binds; it is read at every append.
  LogPanel(ui::UiKit& kit, const ui::Handle& editBox) : kit_(kit), editBox_(editBox) {}

  // Adds the text at the end; callable from any thread.
  void append(const Text& text) override;

  // Adds a message that reports a failure, and counts it, so that a front end
  // without a screen can tell that something failed.
  void appendFailure(const Text& text) override;
  // How many failure messages have been added.
  int failures() const { return failures_.load(); }

 private:
  ui::UiKit& kit_;
  const ui::Handle& editBox_;
  std::atomic<int> failures_{0};
};

}  // namespace pendrok
