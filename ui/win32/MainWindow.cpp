/*
 * Creates a fixed-size top-level window and turns its drop and destroy messages into callbacks.
 * The constructor registers the class, places the frame and then lets the drop messages through;
 * window_ stays null if registration or creation fails. handleMessage gives a drop to takeDrop and
 * releases it afterwards. The destructor destroys a window that still exists, so onDestroyed can
 * also run from there and must not rely on the operator having closed it.
 */
#include "ui/win32/MainWindow.h"

#include <shellapi.h>

#include <algorithm>
#include <string>

#include "platform/win32/WideText.h"

namespace pendrok::ui::win32 {

namespace {

// There is no sizing frame or maximize box, and WS_CLIPCHILDREN keeps background painting off the
// child windows.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExtendedStyle = WS_EX_ACCEPTFILES;
// WM_COPYGLOBALDATA, which the shell sends with a drop: not in every header.
constexpr UINT kCopyGlobalData = 0x0049;

// LR_SHARED leaves the icon to the system, so it must not be destroyed by its users.
HICON programIcon(int width, int height) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(MainWindow::kIconResource),
                                       IMAGE_ICON, width, height, LR_DEFAULTCOLOR | LR_SHARED));
}

// The outer rectangle for the client size at `place`, moved where needed so
// that it lies whole in the work area of the nearest monitor.
RECT outerRectangleOnScreen(POINT place, SIZE clientSize) {
  RECT outer{place.x, place.y, place.x + clientSize.cx, place.y + clientSize.cy};
  AdjustWindowRectEx(&outer, kStyle, FALSE, kExtendedStyle);
  const LONG width = outer.right - outer.left, height = outer.bottom - outer.top;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromPoint(place, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    // In a work area from 0 to 1920, a window 1000 wide asked for at 1200 moves to 920. For one
    // wider than the area, the inner max keeps the upper bound from falling below the lower, and
    // the left edge stays in view.
    outer.left = std::clamp(outer.left, work.left, std::max(work.left, work.right - width));
    outer.top = std::clamp(outer.top, work.top, std::max(work.top, work.bottom - height));
  }
  return RECT{outer.left, outer.top, outer.left + width, outer.top + height};
}

}  // namespace

MainWindow::MainWindow(const Text& title, POINT place, SIZE clientSize, std::function<void()> onDestroyed,
                       FileDropHandler onFileDropped)
    : onDestroyed_(std::move(onDestroyed)), onFileDropped_(std::move(onFileDropped)) {
  TargetClass windowClass{kClassName, GetSysColorBrush(COLOR_BTNFACE),
                          programIcon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)),
                          programIcon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON))};
  if (!registerTargetClass(windowClass)) return;
  window_ = createTargetWindow(*this, kClassName, platform::win32::wide(title), kStyle, kExtendedStyle,
                               outerRectangleOnScreen(place, clientSize), nullptr);
  if (!window_) return;
  // The program runs elevated: let the desktop, which does not, drop files onto it.
  for (UINT message : {static_cast<UINT>(WM_DROPFILES), static_cast<UINT>(WM_COPYDATA), kCopyGlobalData}) {
    ChangeWindowMessageFilterEx(window_, message, MSGFLT_ALLOW, nullptr);
  }
}

MainWindow::~MainWindow() {
  if (window_) DestroyWindow(window_);
}

void MainWindow::takeDrop(HDROP drop) const {
  POINT at{};
  DragQueryPoint(drop, &at);
  // A null buffer asks for the length without the terminator; index 0 is the first file of the
  // drop.
  const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
  std::wstring path(length + 1, L'\0');
  if (length > 0 && DragQueryFileW(drop, 0, path.data(), length + 1) == length && onFileDropped_) {
    onFileDropped_(at, platform::win32::fromWide(path.data(), length));
  }
}

std::optional<LRESULT> MainWindow::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_DROPFILES: {
      auto drop = reinterpret_cast<HDROP>(wParam);
      takeDrop(drop);
      DragFinish(drop);
      return 0;
    }
    case WM_DESTROY:
      // The handle is cleared first, so that window() is already null inside the callback.
      window_ = nullptr;
      if (onDestroyed_) onDestroyed_();
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace pendrok::ui::win32
