// A picture box: a framed window that shows one picture, scaled to fit its
// inside and centred, over the dialog colour; it shows nothing until it is
// given a picture, and again once it is cleared. Window thread only.
#pragma once

#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <memory>

#include "platform/Text.h"
#include "ui/win32/MessageTarget.h"

namespace pendrok::ui::win32 {

class PictureBox : private MessageTarget {
 public:
  static constexpr wchar_t kClassName[] = L"PendrokPictureBox";

  // Creates the window at `place` in `parent`; see window().
  PictureBox(HWND parent, RECT place, DWORD extraStyle);
  ~PictureBox() override;
  PictureBox(const PictureBox&) = delete;
  PictureBox& operator=(const PictureBox&) = delete;

  HWND window() const { return window_; }

  // Shows the image whose file bytes are given; empty or unreadable bytes clear the box.
  void show(BytesView imageFileBytes);
  // The size of the picture shown; 0 × 0 when the box is empty.
  SIZE shownSize() const;

 private:
  std::optional<LRESULT> handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void paint(HDC dc) const;

  HWND window_ = nullptr;
  std::unique_ptr<Gdiplus::Bitmap> picture_;
};

}  // namespace pendrok::ui::win32
