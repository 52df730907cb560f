// Turning the bytes of an image file (PNG, JPEG, BMP, GIF ...) into the
// picture a picture box shows, through GDI+. Needs a GdiplusSession.
#pragma once

#include <windows.h>

#include <objidl.h>
#include <gdiplus.h>

#include <memory>

#include "platform/Text.h"

namespace pendrok::ui::win32 {

// The image scaled to fit `box` (up or down), keeping its aspect ratio, with
// its transparency; null when the bytes are empty or no image GDI+ can read.
std::unique_ptr<Gdiplus::Bitmap> pictureScaledToFit(BytesView imageFileBytes, SIZE box);

}  // namespace pendrok::ui::win32
