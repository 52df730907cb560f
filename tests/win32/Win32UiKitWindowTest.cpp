// What the Win32 kit's main window adds around the design: files dropped
// onto it and the status strip of the running job.
#include "ui/win32/Win32UiKit.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <future>

#include "tests/support/TestSupport.h"
#include "tests/ui/MainWindowControls.h"
#include "tests/win32/Win32UiKitFixture.h"
#include "tests/win32/WindowTestSupport.h"

namespace pendrok::ui {
namespace {

using namespace std::chrono_literals;
using test::styleOf;
using test::Win32UiKitTest;

// ---- drag and drop -------------------------------------------------------------

TEST_F(Win32UiKitTest, AFileDroppedOnAPictureBoxOrSingleLineEditBoxGoesToItElseToTheWindow) {
  const Text path = u"C:\\games\\新建\\client.apk";
  for (const test::DropTarget& row : test::kDropTargets) {
    SCOPED_TRACE(test::utf8(Text(row.onto)));
    sink.drops.clear();
    test::dropFile(kit.window(), test::centreIn(kit.window(), control(row.onto)), path);
    ASSERT_EQ(sink.drops.size(), 1u);
    EXPECT_EQ(sink.drops[0].first, row.takesTheFile ? handles.at(Text(row.onto)) : Handle{0});
    EXPECT_EQ(sink.drops[0].second, path);
    EXPECT_TRUE(sink.onWindowThread);
  }

  // The caption strip and the status strip belong to no control.
  for (POINT elsewhere : {POINT{600, 10}, test::centreIn(kit.window(), kit.statusBar()->window())}) {
    sink.drops.clear();
    test::dropFile(kit.window(), elsewhere, path);
    ASSERT_EQ(sink.drops.size(), 1u);
    EXPECT_EQ(sink.drops[0].first, Handle{0});
  }
}

// ---- the status strip ---------------------------------------------------------

// Runs `call` on a job thread, letting the window thread work until it returns.
void fromAJobThread(const std::function<void()>& call) {
  auto job = std::async(std::launch::async, call);
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return job.wait_for(0s) == std::future_status::ready; }));
}

TEST_F(Win32UiKitTest, TheStatusStripShowsAJobWithABusyBarAndItsSecondsUntilItEnds) {
  const win32::ActivityStatusBar* bar = kit.statusBar();
  EXPECT_EQ(bar->message(), u"就绪");
  EXPECT_FALSE(bar->isBusy());
  EXPECT_FALSE(IsWindowVisible(bar->busyBar()));

  fromAJobThread([&] { kit.activityStarted(u"编译"); });
  EXPECT_TRUE(bar->isBusy());
  EXPECT_TRUE(IsWindowVisible(bar->busyBar()));
  EXPECT_NE(styleOf(bar->busyBar()) & PBS_MARQUEE, 0);  // a bar without an end keeps moving
  EXPECT_EQ(bar->message(), u"正在编译……");
  EXPECT_EQ(bar->elapsedText(), u"已用时 0 秒");
  EXPECT_TRUE(test::pumpMessagesUntil([&] { return bar->elapsedText() == u"已用时 1 秒"; }));
  (void)test::saveScreenshot(kit.window(), test::screenshotDirectory() / "win32-window-during-job.png");

  fromAJobThread([&] { kit.activityEnded(true); });
  EXPECT_FALSE(bar->isBusy());
  EXPECT_FALSE(IsWindowVisible(bar->busyBar()));
  EXPECT_EQ(bar->message().rfind(u"编译已结束，用时 ", 0), 0u) << test::utf8(bar->message());
  EXPECT_NE(bar->message(), u"编译已结束，用时 0 秒");
  EXPECT_EQ(bar->elapsedText(), u"");

  // A second end changes nothing; the next job starts from zero.
  const Text ended = bar->message();
  kit.activityEnded(true);
  EXPECT_EQ(bar->message(), ended);
  kit.activityStarted(u"签名");
  EXPECT_EQ(bar->message(), u"正在签名……");
  EXPECT_EQ(bar->elapsedText(), u"已用时 0 秒");

  // A job that failed says so.
  fromAJobThread([&] { kit.activityEnded(false); });
  EXPECT_FALSE(bar->isBusy());
  EXPECT_EQ(bar->message(), u"签名失败，用时 0 秒");
}

// Takes the window thread's messages as the kit's loop does: its own keys
// first, then the rest dispatched.
void takeMessages(Win32UiKit& kit) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (kit.takeKey(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

TEST_F(Win32UiKitTest, TheStripsCancelButtonAndTheEscapeKeyAskTheSinkToCancel) {
  const win32::ActivityStatusBar* bar = kit.statusBar();
  ASSERT_NE(bar->cancelButton(), nullptr);
  EXPECT_FALSE(IsWindowVisible(bar->cancelButton())) << "nothing to cancel before a job";
  EXPECT_EQ(test::textOf(bar->cancelButton()), u"取消");

  fromAJobThread([&] { kit.activityStarted(u"编译"); });
  EXPECT_TRUE(IsWindowVisible(bar->cancelButton()));
  SendMessageW(bar->cancelButton(), BM_CLICK, 0, 0);
  EXPECT_EQ(sink.cancels, 1);
  EXPECT_TRUE(sink.onWindowThread);

  // Escape on a control of the design, and on the main window itself.
  for (HWND target : {control(u"编辑框EX_信息显示"), control(u"按钮EX_编译"), kit.window()}) {
    const int before = sink.cancels;
    PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0);
    takeMessages(kit);
    EXPECT_EQ(sink.cancels, before + 1);
  }
  // Other keys are the controls' own.
  const int before = sink.cancels;
  PostMessageW(control(u"编辑框EX_热更ip"), WM_KEYDOWN, 'A', 0);
  takeMessages(kit);
  EXPECT_EQ(sink.cancels, before);

  fromAJobThread([&] { kit.activityCancelled(); });
  EXPECT_FALSE(bar->isBusy());
  EXPECT_FALSE(IsWindowVisible(bar->cancelButton()));
  EXPECT_EQ(bar->message(), u"编译已取消");
  EXPECT_EQ(bar->elapsedText(), u"");
}

TEST_F(Win32UiKitTest, ClosingTheWindowStopsTheStatusStrip) {
  kit.activityStarted(u"反编译");
  const win32::ActivityStatusBar* bar = kit.statusBar();
  close();
  EXPECT_FALSE(bar->isBusy());
}

}  // namespace
}  // namespace pendrok::ui
