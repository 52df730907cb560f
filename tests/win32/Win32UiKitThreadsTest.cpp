// The Win32 kit's thread rules: calls from job threads wait for the window
// thread, and once the window has been closed they never wait at all.
#include "ui/win32/Win32UiKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "tests/support/TestSupport.h"
#include "tests/win32/Win32UiKitFixture.h"
#include "tests/win32/WindowTestSupport.h"

namespace pendrok::ui {
namespace {

using namespace std::chrono_literals;
using test::Win32UiKitTest;

TEST_F(Win32UiKitTest, AnAppendFromAJobThreadWaitsUntilTheWindowThreadHasMadeIt) {
  std::atomic<bool> returned{false};
  std::thread job([&] {
    kit.InsertText_EditBoxEx(log, u"from the job");
    returned = true;
  });
  // The window thread is busy elsewhere: the job must still be waiting.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(returned.load());
  EXPECT_TRUE(test::pumpMessagesUntil([&] { return returned.load(); }));
  job.join();
  EXPECT_EQ(logText(), u"from the job");
}

TEST_F(Win32UiKitTest, ReadsFromAJobThreadGiveTheWindowThreadsValue) {
  kit.SetAttribute_EditBoxEx(handles.at(u"编辑框EX_包名"), u"com.example.game");
  auto read = std::async(std::launch::async, [&] { return kit.GetAttribute_EditBoxEx(handles.at(u"编辑框EX_包名")); });
  EXPECT_TRUE(test::pumpMessagesUntil([&] { return read.wait_for(0s) == std::future_status::ready; }));
  EXPECT_EQ(read.get(), u"com.example.game");
}

// Waits up to ten seconds for a job without letting the window thread work.
// If it has not ended, the window thread works for a while so that it can; a
// job that still hangs would hang the test binary too, which is then ended.
bool endsWithoutTheWindowThread(std::future<void>& job) {
  if (job.wait_for(10s) == std::future_status::ready) return true;
  if (!test::pumpMessagesUntil([&] { return job.wait_for(0s) == std::future_status::ready; })) {
    std::fprintf(stderr, "a job thread is stuck in the UI kit; ending the test binary\n");
    std::abort();
  }
  return false;
}

TEST_F(Win32UiKitTest, AfterTheWindowIsClosedCallsFromJobThreadsReturnAtOnce) {
  close();
  EXPECT_TRUE(kit.isClosed());
  EXPECT_EQ(kit.window(), nullptr);
  auto job = std::async(std::launch::async, [&] {
    for (int i = 0; i < 1000; ++i) {
      kit.InsertText_EditBoxEx(log, u"late");
      kit.ControlSetDisabled(handles.at(u"按钮EX_编译"), true);
      kit.MsgBox_Ex(u"caption", u"message", u"确认");
      kit.activityStarted(u"编译");
      kit.activityEnded();
      (void)kit.GetAttribute_EditBoxEx(log);
    }
  });
  EXPECT_TRUE(endsWithoutTheWindowThread(job));
}

TEST_F(Win32UiKitTest, ClosingTheWindowReleasesAJobThatIsWaiting) {
  std::atomic<bool> returned{false};
  auto job = std::async(std::launch::async, [&] {
    kit.InsertText_EditBoxEx(log, u"never shown");
    returned = true;
  });
  std::this_thread::sleep_for(200ms);  // the job is now waiting for the window thread
  EXPECT_FALSE(returned.load());
  DestroyWindow(kit.window());  // as a close does, without dispatching the waiting call first
  EXPECT_TRUE(endsWithoutTheWindowThread(job));
  test::pumpMessagesFor(100ms);  // the abandoned call is dropped
  EXPECT_EQ(logText(), u"");
}

TEST_F(Win32UiKitTest, ClosingTheWindowWhileAJobKeepsAppendingNeverHangs) {
  std::atomic<int> appended{0};
  auto job = std::async(std::launch::async, [&] {
    while (!kit.isClosed()) {
      kit.InsertText_EditBoxEx(log, u"chunk\r\n");
      ++appended;
    }
    for (int i = 0; i < 1000; ++i) kit.InsertText_EditBoxEx(log, u"after close\r\n");
  });
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return appended.load() >= 20; }));
  close();
  EXPECT_TRUE(endsWithoutTheWindowThread(job));
}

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
