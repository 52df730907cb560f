#include "ui/win32/PictureBox.h"

#include "ui/win32/PictureDecoding.h"

namespace pendrok::ui::win32 {

PictureBox::PictureBox(HWND parent, RECT place, DWORD extraStyle) {
  if (!registerTargetClass(TargetClass{kClassName, GetSysColorBrush(COLOR_BTNFACE)})) return;
  window_ = createTargetWindow(*this, kClassName, L"", WS_CHILD | WS_VISIBLE | extraStyle,
                               WS_EX_STATICEDGE, place, parent);
}

PictureBox::~PictureBox() {
  if (window_) DestroyWindow(window_);
}

void PictureBox::show(BytesView imageFileBytes) {
  RECT inside{};
  GetClientRect(window_, &inside);
  picture_ = pictureScaledToFit(imageFileBytes, SIZE{inside.right, inside.bottom});
  InvalidateRect(window_, nullptr, TRUE);
}

SIZE PictureBox::shownSize() const {
  if (!picture_) return SIZE{0, 0};
  return SIZE{static_cast<LONG>(picture_->GetWidth()), static_cast<LONG>(picture_->GetHeight())};
}

void PictureBox::paint(HDC dc) const {
  if (!picture_) return;
  RECT inside{};
  GetClientRect(window_, &inside);
  const SIZE size = shownSize();
  Gdiplus::Graphics canvas(dc);
  canvas.DrawImage(picture_.get(), static_cast<INT>((inside.right - size.cx) / 2),
                   static_cast<INT>((inside.bottom - size.cy) / 2), static_cast<INT>(size.cx),
                   static_cast<INT>(size.cy));
}

std::optional<LRESULT> PictureBox::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT painting;
      HDC dc = BeginPaint(window, &painting);
      paint(dc);
      EndPaint(window, &painting);
      return 0;
    }
    case WM_PRINTCLIENT:
      paint(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_NCDESTROY:
      window_ = nullptr;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace pendrok::ui::win32
