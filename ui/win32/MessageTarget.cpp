#include "ui/win32/MessageTarget.h"

namespace pendrok::ui::win32 {

namespace {

MessageTarget* targetOf(HWND window) {
  return reinterpret_cast<MessageTarget*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK targetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* creation = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  MessageTarget* target = targetOf(window);
  if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  if (target) {
    if (std::optional<LRESULT> result = target->handleMessage(window, message, wParam, lParam)) {
      return *result;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool registerTargetClass(const TargetClass& windowClass) {
  WNDCLASSEXW description{};
  description.cbSize = sizeof description;
  description.style = CS_HREDRAW | CS_VREDRAW;
  description.lpfnWndProc = targetProcedure;
  description.hInstance = GetModuleHandleW(nullptr);
  description.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  description.hbrBackground = windowClass.background;
  description.hIcon = windowClass.icon;
  description.hIconSm = windowClass.smallIcon;
  description.lpszClassName = windowClass.name;
  return RegisterClassExW(&description) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND createTargetWindow(MessageTarget& target, const wchar_t* className, const wchar_t* text,
                        DWORD style, DWORD extendedStyle, RECT place, HWND parent) {
  return CreateWindowExW(extendedStyle, className, text, style, place.left, place.top,
                         place.right - place.left, place.bottom - place.top, parent, nullptr,
                         GetModuleHandleW(nullptr), &target);
}

}  // namespace pendrok::ui::win32
