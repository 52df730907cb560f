// The Win32 kit's main window, built from the embedded design and shown
// without the modal loop, with a sink that records what reaches it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/win32/WindowTestSupport.h"
#include "ui/win32/Win32UiKit.h"

namespace pendrok::test {

// Keeps each event in the list for its kind. onWindowThread starts false and is overwritten by
// every callback, so it speaks for the latest event only, and a test that got no event cannot pass
// a check on it.
class RecordingSink : public ui::EventSink {
 public:
  explicit RecordingSink(DWORD windowThread) : windowThread_(windowThread) {}
  void onButtonClicked(ui::Handle sender) override {
    clicks.push_back(sender);
    onWindowThread = GetCurrentThreadId() == windowThread_;
  }
  void onFileDropped(ui::Handle target, const Text& path) override {
    drops.emplace_back(target, path);
    onWindowThread = GetCurrentThreadId() == windowThread_;
  }
  void onCancelRequested() override {
    ++cancels;
    onWindowThread = GetCurrentThreadId() == windowThread_;
  }
  void onRowActivated(ui::Handle list, std::size_t row) override {
    activatedRows.emplace_back(list, row);
    onWindowThread = GetCurrentThreadId() == windowThread_;
  }
  std::vector<ui::Handle> clicks;
  std::vector<std::pair<ui::Handle, std::size_t>> activatedRows;
  std::vector<std::pair<ui::Handle, Text>> drops;
  int cancels = 0;
  bool onWindowThread = false;

 private:
  DWORD windowThread_;
};

// The main window built from the embedded design and shown, without the modal loop.
class Win32UiKitTest : public ::testing::Test {
 protected:
  // The sink is in place before the window is built. With runModalLoop off, LoadControlEx returns
  // while the window is still open, and the callback has by then filled the map that control() and
  // log depend on.
  void SetUp() override {
    ASSERT_TRUE(kit.ready());
    kit.CallInternalFunction_Ex(&sink);
    ASSERT_TRUE(kit.LoadControlEx(ui::UiKit::CreateBinEx(ui::embeddedDesignData()),
                                  [&](ui::Handle handle, const ui::ControlDesign& design) {
                                    handles.emplace(design.name, handle);
                                  }));
    log = handles.at(u"编辑框EX_信息显示");
  }

  // at() throws for an unknown name, where operator[] would quietly add an entry with handle 0.
  HWND control(TextView name) { return kit.control(handles.at(Text(name))); }
  Text logText() { return kit.GetAttribute_EditBoxEx(log); }
  // Sent, not posted, so the close has been handled when this returns.
  void close() { SendMessageW(kit.window(), WM_CLOSE, 0, 0); }

  GdiplusForTests gdiplus;
  ui::Win32UiKit kit{ui::Win32UiKit::Options{.runModalLoop = false}};
  // The fixture is constructed on the thread that runs the test, which is also the one that builds
  // the window.
  RecordingSink sink{GetCurrentThreadId()};
  std::map<Text, ui::Handle> handles;
  ui::Handle log = 0;
};

inline LONG_PTR styleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }

}  // namespace pendrok::test
