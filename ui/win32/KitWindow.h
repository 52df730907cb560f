// The kit window: the surface inside the main window that carries every
// control of the design and draws its caption, in the caption font, in a strip
// along its top edge. The buttons on it report their clicks to it, and it
// hands them on, and so do the lists of their rows' activation. Window thread only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>

#include "platform/Text.h"
#include "ui/win32/MessageTarget.h"

namespace pendrok::ui::win32 {

class KitWindow : private MessageTarget {
 public:
  static constexpr wchar_t kClassName[] = L"PendrokKitWindow";
  // Height of the caption strip; the design keeps its controls below it.
  static constexpr int kCaptionHeight = 30;

  // Receives the control (a button) that was clicked.
  using ClickHandler = std::function<void(HWND button)>;
  // Receives the list and the row the operator double-clicked or pressed Enter on.
  using RowHandler = std::function<void(HWND list, std::size_t row)>;

  KitWindow(const Text& caption, HWND parent, RECT place, HFONT captionFont, ClickHandler onClicked,
            RowHandler onRowActivated = {});
  KitWindow(const KitWindow&) = delete;
  KitWindow& operator=(const KitWindow&) = delete;

  HWND window() const { return window_; }

 private:
  std::optional<LRESULT> handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void paintCaption(HDC dc) const;

  HWND window_ = nullptr;
  HFONT captionFont_;
  ClickHandler onClicked_;
  RowHandler onRowActivated_;
};

}  // namespace pendrok::ui::win32
