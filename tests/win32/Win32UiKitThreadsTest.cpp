// The Win32 kit's thread rules: calls from job threads wait for the window
// thread, and once the window has been closed they never wait at all; and a
// message box from a job thread.
#include "ui/win32/Win32UiKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>

#include "tests/support/TestSupport.h"
#include "tests/win32/Win32UiKitFixture.h"
#include "tests/win32/WindowTestSupport.h"
#include "tests/ui/WindowThreadContract.h"

namespace pendrok::ui {
namespace {

using namespace std::chrono_literals;
using test::Win32UiKitTest;

// The Win32 window under the thread rules that every window kit keeps.
struct Win32Window {
  bool open() {
    if (!kit.ready()) return false;
    kit.CallInternalFunction_Ex(&sink);
    return kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()),
                             [&](Handle handle, const ControlDesign& design) { handles.emplace(design.name, handle); });
  }
  Handle handle(TextView name) const { return handles.at(Text(name)); }
  Text logText() { return kit.GetAttribute_EditBoxEx(handle(u"编辑框EX_信息显示")); }
  bool workUntil(const std::function<bool()>& done) { return test::pumpMessagesUntil(done); }
  void workFor(std::chrono::milliseconds duration) { test::pumpMessagesFor(duration); }
  void close() { SendMessageW(kit.window(), WM_CLOSE, 0, 0); }
  // As a close does, without dispatching the waiting calls first.
  void destroy() { DestroyWindow(kit.window()); }
  bool runOnWindowThread(const std::function<void()>& operation) { return kit.runOnWindowThread(operation); }

  test::GdiplusForTests gdiplus;
  Win32UiKit kit{Win32UiKit::Options{.runModalLoop = false}};
  test::RecordingSink sink{GetCurrentThreadId()};
  std::map<Text, Handle> handles;
};

TEST_F(Win32UiKitTest, AMessageBoxFromAJobThreadShowsOverTheWindowUntilConfirmed) {
  const DWORD windowThread = GetCurrentThreadId();
  HWND main = kit.window();
  auto job = std::async(std::launch::async, [&] { kit.MsgBox_Ex(u"错误", u"找不到文件", u"确认"); });
  // The operator: finds the box, reads it and presses its one button.
  struct Seen {
    HWND owner = nullptr;
    bool hasMessage = false;
    Text button;
    bool jobWaited = false;
  };
  auto hand = std::async(std::launch::async, [&] {
    Seen seen;
    HWND box = test::waitForThreadWindow(windowThread, [](HWND w) {
      return test::isTopLevel(w) && IsWindowVisible(w) && test::textOf(w) == u"错误";
    });
    if (!box) return seen;
    seen.owner = GetWindow(box, GW_OWNER);
    seen.hasMessage = test::findThreadWindow(windowThread, [&](HWND w) {
      return IsChild(box, w) && test::textOf(w) == u"找不到文件";
    }) != nullptr || test::textOf(box).find(u"找不到文件") != Text::npos;
    HWND button = test::findThreadWindow(windowThread, [&](HWND w) {
      return IsChild(box, w) && test::className(w) == u"Button" && IsWindowVisible(w);
    });
    seen.button = button ? test::textOf(button) : Text();
    seen.jobWaited = job.wait_for(0s) != std::future_status::ready;
    if (button) SendMessageW(button, BM_CLICK, 0, 0);
    return seen;
  });
  EXPECT_TRUE(test::pumpMessagesUntil([&] { return job.wait_for(0s) == std::future_status::ready; }, 30s));
  const Seen seen = hand.get();
  EXPECT_EQ(seen.owner, main);
  EXPECT_TRUE(seen.hasMessage);
  EXPECT_EQ(seen.button, u"确认");
  EXPECT_TRUE(seen.jobWaited);
}

}  // namespace
}  // namespace pendrok::ui

// The suite and its instance must share a namespace.
namespace pendrok::test {
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, WindowThreadContract, ui::Win32Window);
}  // namespace pendrok::test
