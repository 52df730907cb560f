#include "ui/win32/ControlWindows.h"

#include <string>

#include "platform/win32/WideText.h"

namespace pendrok::ui::win32 {

using platform::win32::wide;

namespace {

struct NativeKind {
  const wchar_t* className;
  DWORD style;
  DWORD extendedStyle;
};

NativeKind nativeKind(const ControlDesign& design) {
  switch (design.kind) {
    case ControlKind::GroupBox:
      return {L"Button", BS_GROUPBOX, 0};
    case ControlKind::Label:
      return {L"Static", SS_LEFT | SS_NOPREFIX, 0};
    case ControlKind::Button:
      return {L"Button", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::EditBox:
      if (design.multiline) {
        return {L"Edit", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
      }
      return {L"Edit", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::Window:
    case ControlKind::PictureBox:
      break;
  }
  return {nullptr, 0, 0};
}

bool isMultiline(HWND editBox) { return (GetWindowLongPtrW(editBox, GWL_STYLE) & ES_MULTILINE) != 0; }

bool viewIsAtTheEnd(HWND editBox) {
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_ALL;
  if (!GetScrollInfo(editBox, SB_VERT, &scroll) || scroll.nPage == 0) return true;
  return scroll.nPos + static_cast<int>(scroll.nPage) > scroll.nMax;
}

}  // namespace

HWND createControlWindow(const ControlDesign& design, HWND parent, RECT place, HFONT font) {
  const NativeKind kind = nativeKind(design);
  if (!kind.className) return nullptr;
  DWORD style = WS_CHILD | WS_VISIBLE | kind.style;
  if (design.disabled) style |= WS_DISABLED;
  HWND control = CreateWindowExW(kind.extendedStyle, kind.className, wide(design.caption), style, place.left,
                                 place.top, place.right - place.left, place.bottom - place.top, parent,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!control) return nullptr;
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The log grows without a limit; an edit box holds 30000 characters by default.
  if (design.kind == ControlKind::EditBox) SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
  return control;
}

Text windowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  return platform::win32::fromWide(text.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}

void appendToEditBox(HWND editBox, const Text& text) {
  const bool multiline = isMultiline(editBox);
  const bool followNewest = multiline && viewIsAtTheEnd(editBox);
  DWORD selectionStart = 0, selectionEnd = 0;
  SendMessageW(editBox, EM_GETSEL, reinterpret_cast<WPARAM>(&selectionStart),
               reinterpret_cast<LPARAM>(&selectionEnd));
  const auto firstVisibleLine = SendMessageW(editBox, EM_GETFIRSTVISIBLELINE, 0, 0);

  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(editBox));
  SendMessageW(editBox, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(editBox, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide(text)));

  SendMessageW(editBox, EM_SETSEL, selectionStart, static_cast<LPARAM>(selectionEnd));
  if (!multiline) return;
  if (followNewest) {
    SendMessageW(editBox, WM_VSCROLL, SB_BOTTOM, 0);
  } else {
    const auto nowFirst = SendMessageW(editBox, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(editBox, EM_LINESCROLL, 0, firstVisibleLine - nowFirst);
  }
}

}  // namespace pendrok::ui::win32
