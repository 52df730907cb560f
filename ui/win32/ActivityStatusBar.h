// The strip along the bottom of the main window, below the design's area,
// that tells the operator which job runs and for how long: while it runs, a
// busy bar moves, the elapsed seconds count up (a timer ticks on the window
// thread) and a 取消 button offers to cancel it; when it ends the bar and the
// button go, and the strip says how long the job took (or that it was
// cancelled) until the next one starts. Window thread only.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

#include "platform/Text.h"

namespace pendrok::ui::win32 {

class ActivityStatusBar {
 public:
  static constexpr int kHeight = 24;

  // A status bar control at `place` in `parent`, saying "就绪"; `onCancel`
  // runs when the operator presses the 取消 button.
  ActivityStatusBar(HWND parent, RECT place, HFONT font, std::function<void()> onCancel);
  ~ActivityStatusBar();
  ActivityStatusBar(const ActivityStatusBar&) = delete;
  ActivityStatusBar& operator=(const ActivityStatusBar&) = delete;

  // The job named `what` has begun: "正在<what>……", the busy bar, "已用时 0 秒".
  void start(const Text& what);
  // The running job has ended: "<what>已结束，用时 N 秒", or
  // "<what>失败，用时 N 秒" for a job that failed; nothing when none runs.
  void stop(bool succeeded);
  // The running job has ended because it was cancelled: "<what>已取消".
  void stopCancelled();

  bool isBusy() const { return busy_; }
  HWND window() const { return bar_; }
  HWND busyBar() const { return busyBar_; }
  HWND cancelButton() const { return cancelButton_; }
  Text message() const;
  Text elapsedText() const;

 private:
  static LRESULT CALLBACK ticking(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR id, DWORD_PTR self);
  long long elapsedSeconds() const;
  void showElapsed();
  // Ends the busy display; false when nothing ran.
  bool endBusy();
  void setPart(int part, const Text& text);
  Text part(int part) const;

  HWND bar_ = nullptr;
  HWND busyBar_ = nullptr;
  HWND cancelButton_ = nullptr;
  std::function<void()> onCancel_;
  bool busy_ = false;
  Text what_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace pendrok::ui::win32
