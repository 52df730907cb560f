// The native window around the kit window: its client area has the design's
// size (plus the status strip the kit asks for), it cannot be resized, it
// stands at the design's place on the screen or as near to it as keeps it
// whole on the screen, and it carries the program's icon (icon group 100)
// when the executable has one. It tells its owner when it has been destroyed
// (the operator closed it) and hands on every file dropped onto it. Window
// thread only.
#pragma once

#include <windows.h>

#include <functional>

#include "platform/Text.h"
#include "ui/win32/MessageTarget.h"

namespace pendrok::ui::win32 {

class MainWindow : private MessageTarget {
 public:
  static constexpr wchar_t kClassName[] = L"PendrokMainWindow";
  static constexpr int kIconResource = 100;

  // `at` is the drop point in the window's client coordinates.
  using FileDropHandler = std::function<void(POINT at, const Text& path)>;

  MainWindow(const Text& title, POINT place, SIZE clientSize, std::function<void()> onDestroyed,
             FileDropHandler onFileDropped);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Null when the window could not be made, and once it has been destroyed.
  HWND window() const { return window_; }

 private:
  std::optional<LRESULT> handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void takeDrop(HDROP drop) const;

  HWND window_ = nullptr;
  std::function<void()> onDestroyed_;
  FileDropHandler onFileDropped_;
};

}  // namespace pendrok::ui::win32
