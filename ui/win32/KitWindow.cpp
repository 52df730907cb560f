#include "ui/win32/KitWindow.h"

#include <commctrl.h>

#include "platform/win32/WideText.h"
#include "ui/win32/ControlWindows.h"

namespace pendrok::ui::win32 {

namespace {

const COLORREF kStripColour = RGB(0x2f, 0x5d, 0x8c);
const COLORREF kCaptionColour = RGB(0xff, 0xff, 0xff);
constexpr int kCaptionIndent = 10;

// Whether the edit box is read-only but in use: it keeps the colour of a
// text field rather than the greyed dialog colour of a disabled one.
bool isReadOnlyEditInUse(HWND control) {
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  return lstrcmpiW(className, L"Edit") == 0 && IsWindowEnabled(control) &&
         (GetWindowLongPtrW(control, GWL_STYLE) & ES_READONLY) != 0;
}

}  // namespace

KitWindow::KitWindow(const Text& caption, HWND parent, RECT place, HFONT captionFont, ClickHandler onClicked,
                     RowHandler onRowActivated)
    : captionFont_(captionFont), onClicked_(std::move(onClicked)), onRowActivated_(std::move(onRowActivated)) {
  if (!registerTargetClass(TargetClass{kClassName, GetSysColorBrush(COLOR_BTNFACE)})) return;
  // WS_EX_CONTROLPARENT: the Tab key moves through the controls on it.
  window_ = createTargetWindow(*this, kClassName, platform::win32::wide(caption), WS_CHILD | WS_VISIBLE,
                               WS_EX_CONTROLPARENT, place, parent);
}

void KitWindow::paintCaption(HDC dc) const {
  RECT strip{};
  GetClientRect(window_, &strip);
  strip.bottom = kCaptionHeight;
  SetBkColor(dc, kStripColour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &strip, nullptr, 0, nullptr);  // fills the strip

  const Text caption = windowText(window_);
  HGDIOBJ previousFont = SelectObject(dc, captionFont_);
  SetTextColor(dc, kCaptionColour);
  SetBkMode(dc, TRANSPARENT);
  strip.left += kCaptionIndent;
  DrawTextW(dc, platform::win32::wide(caption), static_cast<int>(caption.size()), &strip,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, previousFont);
}

std::optional<LRESULT> KitWindow::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT painting;
      HDC dc = BeginPaint(window, &painting);
      paintCaption(dc);
      EndPaint(window, &painting);
      return 0;
    }
    case WM_COMMAND: {
      auto control = reinterpret_cast<HWND>(lParam);
      // A disabled button never reports a click, however it was pressed.
      if (HIWORD(wParam) == BN_CLICKED && control && IsWindowEnabled(control) && onClicked_) {
        onClicked_(control);
      }
      return 0;
    }
    case WM_NOTIFY: {
      // A list view's row activated: a double-click, or Enter on it.
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->code == LVN_ITEMACTIVATE && onRowActivated_) {
        const auto* activated = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        if (activated->iItem >= 0) onRowActivated_(header->hwndFrom, static_cast<std::size_t>(activated->iItem));
        return 0;
      }
      return std::nullopt;
    }
    case WM_CTLCOLORSTATIC: {
      auto control = reinterpret_cast<HWND>(lParam);
      if (!isReadOnlyEditInUse(control)) return std::nullopt;
      auto dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_NCDESTROY:
      window_ = nullptr;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace pendrok::ui::win32
