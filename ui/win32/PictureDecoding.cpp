#include "ui/win32/PictureDecoding.h"

#include <shlwapi.h>

#include <algorithm>

namespace pendrok::ui::win32 {

namespace {

// Releases a COM interface when it goes out of scope.
struct StreamReference {
  IStream* stream = nullptr;
  ~StreamReference() {
    if (stream) stream->Release();
  }
};

SIZE fittedSize(UINT width, UINT height, SIZE box) {
  const double scale = std::min(static_cast<double>(box.cx) / width, static_cast<double>(box.cy) / height);
  return SIZE{std::max(1L, static_cast<LONG>(width * scale + 0.5)),
              std::max(1L, static_cast<LONG>(height * scale + 0.5))};
}

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> pictureScaledToFit(BytesView imageFileBytes, SIZE box) {
  if (imageFileBytes.empty() || box.cx <= 0 || box.cy <= 0 || imageFileBytes.size() > MAXDWORD) return nullptr;
  // The stream holds its own copy of the bytes, which GDI+ may read lazily
  // while the decoded bitmap lives; the scaled copy below needs neither.
  StreamReference file{SHCreateMemStream(reinterpret_cast<const BYTE*>(imageFileBytes.data()),
                                         static_cast<UINT>(imageFileBytes.size()))};
  if (!file.stream) return nullptr;
  Gdiplus::Bitmap decoded(file.stream);
  if (decoded.GetLastStatus() != Gdiplus::Ok || decoded.GetWidth() == 0 || decoded.GetHeight() == 0) {
    return nullptr;
  }

  const SIZE size = fittedSize(decoded.GetWidth(), decoded.GetHeight(), box);
  auto scaled = std::make_unique<Gdiplus::Bitmap>(size.cx, size.cy, PixelFormat32bppPARGB);
  if (scaled->GetLastStatus() != Gdiplus::Ok) return nullptr;
  Gdiplus::Graphics canvas(scaled.get());
  canvas.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  canvas.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  canvas.Clear(Gdiplus::Color(0, 0, 0, 0));
  Gdiplus::ImageAttributes edges;  // no dark fringe from sampling beyond the image
  edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  if (canvas.DrawImage(&decoded, Gdiplus::Rect(0, 0, size.cx, size.cy), 0, 0,
                       static_cast<INT>(decoded.GetWidth()), static_cast<INT>(decoded.GetHeight()),
                       Gdiplus::UnitPixel, &edges) != Gdiplus::Ok) {
    return nullptr;
  }
  return scaled;
}

}  // namespace pendrok::ui::win32
