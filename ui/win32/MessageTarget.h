// Windows whose messages go to a C++ object. A window class registered with
// registerTargetClass() has one procedure for all its windows; each window is
// created with createTargetWindow() for one MessageTarget, which then sees
// every message of that window until WM_NCDESTROY. Window thread only: the
// target must outlive its window, or the window must be destroyed first.
#pragma once

#include <windows.h>

#include <optional>

namespace pendrok::ui::win32 {

class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  // The message's result, or nullopt for the default handling.
  virtual std::optional<LRESULT> handleMessage(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) = 0;
};

struct TargetClass {
  const wchar_t* name;
  HBRUSH background = nullptr;  // null: the target paints everything itself
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
};

// Registers the class once per process; true when it is (or was already) registered.
bool registerTargetClass(const TargetClass& windowClass);

// Creates a window of a registered target class whose messages go to `target`.
HWND createTargetWindow(MessageTarget& target, const wchar_t* className, const wchar_t* text,
                        DWORD style, DWORD extendedStyle, RECT place, HWND parent);

}  // namespace pendrok::ui::win32
