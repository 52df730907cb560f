// The fonts of the window: a face that has the Chinese characters of the
// captions ("Microsoft YaHei", else "SimSun", else the system's GUI font) at
// 9 points, and a bold one for the kit window's caption. Made once per kit,
// deleted with it; the windows that use them must be gone by then.
#pragma once

#include <windows.h>

namespace pendrok::ui::win32 {

class UiFonts {
 public:
  UiFonts();
  ~UiFonts();
  UiFonts(const UiFonts&) = delete;
  UiFonts& operator=(const UiFonts&) = delete;

  HFONT text() const { return text_; }
  HFONT caption() const { return caption_; }

 private:
  HFONT text_ = nullptr;
  HFONT caption_ = nullptr;
};

}  // namespace pendrok::ui::win32
