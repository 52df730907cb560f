/*
 * Lets a test act as the window thread and as the operator: it dispatches messages until a
 * condition holds, searches a thread's windows, reads their texts, list cells and pixels, and
 * delivers a dropped file. pumpMessagesUntil works the calling thread's own queue, while
 * waitForThreadWindow only sleeps between searches and so belongs on a thread other than the one
 * that creates the window. saveScreenshot and pngOfOneColour need GDI+ running, so a
 * GdiplusForTests must be alive around them.
 */
#include "tests/win32/WindowTestSupport.h"

#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>
#include <thread>

#include "platform/win32/WideText.h"
#include "tests/support/TestSupport.h"

namespace pendrok::test {

using namespace std::chrono_literals;

bool pumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Checked after every message: a thread that keeps posting must not keep
    // the loop from seeing that it is done.
    if (done()) return true;
    // Tested after `done`, so a condition that already holds wins even with a timeout of zero.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    } else {
      // Wakes on new input or after 10 ms. The limit is needed because `done` may depend on
      // another thread, such as a future becoming ready, which posts no message here.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
}

void pumpMessagesFor(std::chrono::milliseconds duration) {
  // The condition never holds, so the loop ends only at the deadline and its false result means
  // nothing.
  pumpMessagesUntil([] { return false; }, duration);
}

Text className(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return platform::win32::fromWide(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

bool isTopLevel(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0; }

Text textOf(HWND window) {
  // One unit more than the length, for the closing null: a text of 2 units gets a buffer of 3, and
  // the call below returns 2.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  return platform::win32::fromWide(text.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

RECT placeInParent(HWND window) {
  RECT place{};
  GetWindowRect(window, &place);
  // The rectangle is converted as two points, its top left and bottom right corners. With a parent
  // whose client area starts at (100, 50) on the screen, a left top of (130, 70) becomes (30, 20).
  MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

std::vector<std::vector<Text>> listRows(HWND list) {
  std::vector<std::vector<Text>> rows;
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  // A list without a header counts as having no columns; its rows are still returned, each one
  // empty.
  const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    std::vector<Text>& cells = rows.emplace_back();
    for (int column = 0; column < columns; ++column) {
      wchar_t text[1024] = {};
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = 1024;
      // The row travels in the message and the column in iSubItem. A cell longer than 1023 units
      // is cut to fit the buffer.
      const auto length = SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      cells.push_back(platform::win32::fromWide(text, static_cast<std::size_t>(length > 0 ? length : 0)));
    }
  }
  return rows;
}

namespace {

// Carries the condition into the enumeration callbacks and the result back out. `matches` points
// at the caller's function, so a search must not outlive that call.
struct WindowSearch {
  const std::function<bool(HWND)>* matches;
  HWND found = nullptr;
};

BOOL CALLBACK checkChild(HWND window, LPARAM search) {
  auto* state = reinterpret_cast<WindowSearch*>(search);
  // TRUE continues the enumeration and FALSE ends it, so the first match is the one kept.
  if (!(*state->matches)(window)) return TRUE;
  state->found = window;
  return FALSE;
}

BOOL CALLBACK checkTopLevel(HWND window, LPARAM search) {
  auto* state = reinterpret_cast<WindowSearch*>(search);
  if (checkChild(window, search) == FALSE) return FALSE;
  // Visits nested children too. Whether to go on to the next top-level window is read from
  // `found`, not from this call's result.
  EnumChildWindows(window, checkChild, search);
  return state->found ? FALSE : TRUE;
}

}  // namespace

HWND findThreadWindow(DWORD thread, const std::function<bool(HWND)>& matches) {
  WindowSearch search{&matches};
  EnumThreadWindows(thread, checkTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND waitForThreadWindow(DWORD thread, const std::function<bool(HWND)>& matches,
                         std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (HWND found = findThreadWindow(thread, matches)) return found;
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(20ms);
  }
}

Pixels captureClientArea(HWND window) {
  // RDW_UPDATENOW has the window and its children painted before the call returns; the pumping
  // after it lets messages still queued take effect before the copy.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  pumpMessagesFor(100ms);
  RECT client{};
  GetClientRect(window, &client);
  Pixels pixels;
  pixels.width = client.right;
  pixels.height = client.bottom;
  pixels.rgb.resize(static_cast<std::size_t>(pixels.width) * pixels.height);

  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = pixels.width;
  format.bmiHeader.biHeight = -pixels.height;  // top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP copy = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, copy);
  BitBlt(memory, 0, 0, pixels.width, pixels.height, screen, 0, 0, SRCCOPY);
  // GDI may hold drawing calls back in a batch, so they are flushed before the bitmap's memory is
  // read directly.
  GdiFlush();
  const auto* source = static_cast<const std::uint32_t*>(bits);
  // Rows of 32-bit pixels have no padding, so both buffers share one index: at width 3, pixel (1,
  // 2) is unit 7. The mask clears the unused top byte, so that colours compare equal.
  for (std::size_t i = 0; i < pixels.rgb.size(); ++i) pixels.rgb[i] = source[i] & 0x00ffffffu;
  // A bitmap cannot be deleted while it is selected into a device context, so the previous one
  // goes back first.
  SelectObject(memory, previous);
  DeleteObject(copy);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return pixels;
}

namespace {

bool encoderFor(const wchar_t* mimeType, CLSID& encoder) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  // Sized in bytes, not by `count`: the strings that the entries point to lie in the same buffer.
  // The CLSID is therefore copied out before the buffer goes.
  std::vector<unsigned char> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (std::wcscmp(encoders[i].MimeType, mimeType) == 0) {
      encoder = encoders[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

bool saveScreenshot(HWND window, const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  CLSID png{};
  if (!encoderFor(L"image/png", png)) return false;
  // The bitmap below uses this buffer without copying it, so the pixels are declared first and
  // destroyed last.
  Pixels pixels = captureClientArea(window);
  // 0x00RRGGBB units are the bytes B, G, R, 0: the layout of PixelFormat32bppRGB.
  Gdiplus::Bitmap shot(pixels.width, pixels.height, pixels.width * 4, PixelFormat32bppRGB,
                       reinterpret_cast<BYTE*>(pixels.rgb.data()));
  return shot.Save(file.wstring().c_str(), &png, nullptr) == Gdiplus::Ok;
}

std::filesystem::path screenshotDirectory() { return testBinaryDirectory().parent_path() / "screenshots"; }

std::string pngOfOneColour(int width, int height, std::uint32_t rgb) {
  Gdiplus::Bitmap picture(width, height, PixelFormat32bppARGB);
  // The alpha byte makes the colour opaque: 0x336699 becomes 0xff336699.
  Gdiplus::Graphics(&picture).Clear(Gdiplus::Color(0xff000000u | rgb));
  CLSID png{};
  IStream* stream = SHCreateMemStream(nullptr, 0);
  // The encoder must be found before Save can use it; a failure at any step gives an empty string.
  if (!stream || !encoderFor(L"image/png", png) || picture.Save(stream, &png, nullptr) != Gdiplus::Ok) {
    if (stream) stream->Release();
    return {};
  }
  STATSTG status{};
  stream->Stat(&status, STATFLAG_NONAME);
  std::string bytes(static_cast<std::size_t>(status.cbSize.QuadPart), '\0');
  LARGE_INTEGER start{};
  // Saving moved the stream's position, so reading has to start again from the beginning.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  stream->Release();
  bytes.resize(read);
  return bytes;
}

void dropFile(HWND window, POINT at, const Text& path) {
  // DROPFILES, then the wide path and the empty name that ends the list.
  const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  // GHND zeroes the block, which supplies both closing nulls; only the path itself is copied. A
  // path of 3 units takes 5 after the header.
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = at;
  drop->fNC = FALSE;
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.data(), path.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  // Sent rather than posted, so the window has handled the drop when this returns and a test can
  // check the outcome at once.
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);  // the window frees it
}

POINT centreIn(HWND window, HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  POINT centre{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
  ScreenToClient(window, &centre);
  return centre;
}

GdiplusForTests::GdiplusForTests() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token_, &input, nullptr);
}

GdiplusForTests::~GdiplusForTests() {
  // GDI+ objects must be gone before this, as none may be used after the shutdown.
  if (token_) Gdiplus::GdiplusShutdown(token_);
}

}  // namespace pendrok::test
