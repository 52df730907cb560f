// The strip along the bottom of the main window, below the design's area,
// that tells the operator which job runs and for how long: while it runs, a
// busy bar moves and the elapsed seconds count up (a timer ticks on the
// window thread); when it ends the bar stops and goes, and the strip says how
// long the job took until the next one starts. Window thread only.
#pragma once

#include <windows.h>

#include <chrono>

#include "platform/Text.h"

namespace pendrok::ui::win32 {

class ActivityStatusBar {
 public:
  static constexpr int kHeight = 24;

  // A status bar control at `place` in `parent`, saying "就绪".
  ActivityStatusBar(HWND parent, RECT place, HFONT font);
  ~ActivityStatusBar();
  ActivityStatusBar(const ActivityStatusBar&) = delete;
  ActivityStatusBar& operator=(const ActivityStatusBar&) = delete;

  // The job named `what` has begun: "正在<what>……", the busy bar, "已用时 0 秒".
  void start(const Text& what);
  // The running job has ended: "<what>已结束，用时 N 秒", or
  // "<what>失败，用时 N 秒" for a job that failed; nothing when none runs.
  void stop(bool succeeded);

  bool isBusy() const { return busy_; }
  HWND window() const { return bar_; }
  HWND busyBar() const { return busyBar_; }
  Text message() const;
  Text elapsedText() const;

 private:
  static LRESULT CALLBACK ticking(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR id, DWORD_PTR self);
  long long elapsedSeconds() const;
  void showElapsed();
  void setPart(int part, const Text& text);
  Text part(int part) const;

  HWND bar_ = nullptr;
  HWND busyBar_ = nullptr;
  bool busy_ = false;
  Text what_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace pendrok::ui::win32
