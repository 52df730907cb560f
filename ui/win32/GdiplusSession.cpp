/*
 * Pairs a GDI+ startup with its shutdown through the token, where zero marks a failed start and
 * skips the shutdown.
 */
#include "ui/win32/GdiplusSession.h"

#include <objidl.h>
#include <gdiplus.h>

namespace pendrok::ui::win32 {

GdiplusSession::GdiplusSession() {
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

GdiplusSession::~GdiplusSession() {
  if (token_ != 0) Gdiplus::GdiplusShutdown(token_);
}

}  // namespace pendrok::ui::win32
