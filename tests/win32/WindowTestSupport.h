// Helpers for the tests of the Win32 window: letting the window thread work,
// finding windows, reading what a window shows, and doing what an operator
// does (dropping a file, answering a dialog from another thread).
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace pendrok::test {

// Dispatches the calling thread's messages until `done` holds or `timeout`
// has passed; whether it holds.
bool pumpMessagesUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Dispatches messages for the whole of `duration`.
void pumpMessagesFor(std::chrono::milliseconds duration);

Text className(HWND window);
// Whether the window is no child window (it may have an owner).
bool isTopLevel(HWND window);
Text textOf(HWND window);
// The window's place in its parent's client coordinates.
RECT placeInParent(HWND window);

// The cells of a report-mode list view, row by row.
std::vector<std::vector<Text>> listRows(HWND list);

// The first window of `thread` (top-level, or a child of one) for which
// `matches` holds; null when none does.
HWND findThreadWindow(DWORD thread, const std::function<bool(HWND)>& matches);
// Waits up to `timeout` for such a window; null when none came.
HWND waitForThreadWindow(DWORD thread, const std::function<bool(HWND)>& matches,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20));

// The pixels of a window's client area as the screen shows them, 0x00RRGGBB,
// rows top to bottom.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};
Pixels captureClientArea(HWND window);
// Saves the window's client area as a PNG file; whether it was written.
bool saveScreenshot(HWND window, const std::filesystem::path& file);
// Where the Windows build keeps the screenshots of its window tests.
std::filesystem::path screenshotDirectory();

// The bytes of a PNG file of one colour (0xRRGGBB).
std::string pngOfOneColour(int width, int height, std::uint32_t rgb);

// Drops a file onto the window at `at` (client coordinates) as the shell does.
void dropFile(HWND window, POINT at, const Text& path);
// The centre of `control` in the client coordinates of `window`.
POINT centreIn(HWND window, HWND control);

// Makes GDI+ usable in the test binary until the object goes.
class GdiplusForTests {
 public:
  GdiplusForTests();
  ~GdiplusForTests();

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace pendrok::test
