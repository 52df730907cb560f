#include "ui/win32/UiFonts.h"

#include <cwchar>

namespace pendrok::ui::win32 {

namespace {

constexpr const wchar_t* kPreferredFaces[] = {L"Microsoft YaHei", L"SimSun"};
constexpr LONG kTextHeight = -12;  // 9 points at 96 DPI

int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool faceInstalled(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, noteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

LOGFONTW textFontDescription() {
  for (const wchar_t* face : kPreferredFaces) {
    if (!faceInstalled(face)) continue;
    LOGFONTW font{};
    font.lfHeight = kTextHeight;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
  }
  LOGFONTW system{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof system, &system);
  return system;
}

}  // namespace

UiFonts::UiFonts() {
  LOGFONTW font = textFontDescription();
  text_ = CreateFontIndirectW(&font);
  font.lfWeight = FW_BOLD;
  caption_ = CreateFontIndirectW(&font);
}

UiFonts::~UiFonts() {
  if (text_) DeleteObject(text_);
  if (caption_) DeleteObject(caption_);
}

}  // namespace pendrok::ui::win32
