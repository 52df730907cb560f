// The Win32 kit on its own: the window it builds from the design, the kit's
// operations on it, and its thread rules.
#include "ui/win32/Win32UiKit.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <thread>

#include "tests/support/TestSupport.h"
#include "tests/ui/MainWindowControls.h"
#include "tests/win32/WindowTestSupport.h"

namespace pendrok::ui {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRed = 0xff0000;

class RecordingSink : public EventSink {
 public:
  explicit RecordingSink(DWORD windowThread) : windowThread_(windowThread) {}
  void onButtonClicked(Handle sender) override {
    clicks.push_back(sender);
    onWindowThread = GetCurrentThreadId() == windowThread_;
  }
  void onFileDropped(Handle target, const Text& path) override {
    drops.emplace_back(target, path);
    onWindowThread = GetCurrentThreadId() == windowThread_;
  }
  std::vector<Handle> clicks;
  std::vector<std::pair<Handle, Text>> drops;
  bool onWindowThread = false;

 private:
  DWORD windowThread_;
};

// The offset of a control's container inside the kit window, from the design.
POINT containerOrigin(std::u16string_view container) {
  for (const test::ExpectedControl& expected : test::kExpectedControls) {
    if (expected.name != container) continue;
    if (expected.kind == ControlKind::Window) return POINT{0, 0};
    POINT outer = containerOrigin(expected.container);
    return POINT{outer.x + expected.left, outer.y + expected.top};
  }
  return POINT{0, 0};
}

Text expectedClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::Window:
      return u"PendrokKitWindow";
    case ControlKind::GroupBox:
    case ControlKind::Button:
      return u"Button";
    case ControlKind::Label:
      return u"Static";
    case ControlKind::EditBox:
      return u"Edit";
    case ControlKind::PictureBox:
      return u"PendrokPictureBox";
  }
  return {};
}

LONG_PTR styleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }

// The main window built from the embedded design and shown, without the modal loop.
class Win32UiKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit.ready());
    kit.CallInternalFunction_Ex(&sink);
    ASSERT_TRUE(kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()),
                                  [&](Handle handle, const ControlDesign& design) { handles.emplace(design.name, handle); }));
    log = handles.at(u"编辑框EX_信息显示");
  }

  HWND control(TextView name) { return kit.control(handles.at(Text(name))); }
  Text logText() { return kit.GetAttribute_EditBoxEx(log); }
  void close() { SendMessageW(kit.window(), WM_CLOSE, 0, 0); }

  test::GdiplusForTests gdiplus;
  Win32UiKit kit{Win32UiKit::Options{.runModalLoop = false}};
  RecordingSink sink{GetCurrentThreadId()};
  std::map<Text, Handle> handles;
  Handle log = 0;
};

TEST_F(Win32UiKitTest, BuildsTheMainWindowWithTheKitWindowFillingTheDesignsAreaAndTheStatusStripBelow) {
  HWND main = kit.window();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(test::className(main), u"PendrokMainWindow");
  EXPECT_EQ(test::textOf(main), u"Pendrok");
  RECT client{};
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, 784);
  EXPECT_EQ(client.bottom, 650 + win32::ActivityStatusBar::kHeight);
  EXPECT_EQ(GetWindowLongPtrW(main, GWL_STYLE) & WS_THICKFRAME, 0) << "the window must not be resizable";

  HWND kitWindow = control(u"窗口EX_1");
  EXPECT_EQ(GetParent(kitWindow), main);
  EXPECT_EQ(test::textOf(kitWindow), u"Pendrok V1.4  -ByYessel");
  RECT place = test::placeInParent(kitWindow);
  EXPECT_EQ((std::array{place.left, place.top, place.right, place.bottom}), (std::array<LONG, 4>{0, 0, 784, 650}));

  ASSERT_NE(kit.statusBar(), nullptr);
  place = test::placeInParent(kit.statusBar()->window());
  EXPECT_EQ((std::array{place.left, place.top, place.right, place.bottom}),
            (std::array<LONG, 4>{0, 650, 784, 650 + win32::ActivityStatusBar::kHeight}));
}

TEST_F(Win32UiKitTest, PlacesEveryControlOnTheKitWindowWithItsClassCaptionAndState) {
  ASSERT_EQ(handles.size(), test::kExpectedControls.size());
  HWND kitWindow = control(u"窗口EX_1");
  for (const test::ExpectedControl& expected : test::kExpectedControls) {
    SCOPED_TRACE(test::utf8(Text(expected.name)));
    HWND native = control(expected.name);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(test::className(native), expectedClass(expected.kind));
    EXPECT_TRUE(IsWindowVisible(native));
    EXPECT_EQ(IsWindowEnabled(native) != FALSE, !expected.disabled);
    if (expected.kind == ControlKind::Window) continue;

    EXPECT_EQ(GetParent(native), kitWindow);
    const POINT origin = containerOrigin(expected.container);
    const RECT place = test::placeInParent(native);
    EXPECT_EQ((std::array{place.left, place.top, place.right - place.left, place.bottom - place.top}),
              (std::array<LONG, 4>{origin.x + expected.left, origin.y + expected.top, expected.width, expected.height}));
    EXPECT_EQ(test::textOf(native), Text(expected.caption));
    const LONG_PTR style = styleOf(native);
    if (expected.kind == ControlKind::GroupBox) {
      EXPECT_EQ(style & BS_TYPEMASK, BS_GROUPBOX);
    }
    if (expected.kind == ControlKind::Button) {
      EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON);
    }
    if (expected.kind == ControlKind::EditBox) {
      const bool isLog = expected.name == u"编辑框EX_信息显示";
      EXPECT_EQ((style & ES_MULTILINE) != 0, isLog);
      EXPECT_EQ((style & ES_READONLY) != 0, isLog);
      EXPECT_EQ((style & WS_VSCROLL) != 0, isLog);
    }
  }
}

TEST_F(Win32UiKitTest, AClickReachesTheSinkOnTheWindowThreadOnlyFromAnEnabledButton) {
  SendMessageW(control(u"按钮EX_反编译"), BM_CLICK, 0, 0);
  EXPECT_TRUE(sink.clicks.empty());
  SendMessageW(control(u"按钮EX_apk选择"), BM_CLICK, 0, 0);
  EXPECT_EQ(sink.clicks, std::vector<Handle>{handles.at(u"按钮EX_apk选择")});
  EXPECT_TRUE(sink.onWindowThread);

  kit.ControlSetDisabled(handles.at(u"按钮EX_反编译"), false);
  EXPECT_TRUE(IsWindowEnabled(control(u"按钮EX_反编译")));
  kit.ControlSetDisabled(handles.at(u"按钮EX_apk选择"), true);
  EXPECT_FALSE(IsWindowEnabled(control(u"按钮EX_apk选择")));
  SendMessageW(control(u"按钮EX_apk选择"), BM_CLICK, 0, 0);
  EXPECT_EQ(sink.clicks.size(), 1u);
}

TEST_F(Win32UiKitTest, EditBoxesKeepTheirTextExactly) {
  Handle box = handles.at(u"编辑框EX_热更ip");
  kit.SetAttribute_EditBoxEx(box, u" 热更.example.com ");
  EXPECT_EQ(kit.GetAttribute_EditBoxEx(box), u" 热更.example.com ");
  kit.InsertText_EditBoxEx(box, u":8080");
  EXPECT_EQ(kit.GetAttribute_EditBoxEx(box), u" 热更.example.com :8080");
  kit.SetAttribute_EditBoxEx(box, u"");
  EXPECT_EQ(kit.GetAttribute_EditBoxEx(box), u"");
  EXPECT_EQ(kit.GetAttribute_EditBoxEx(0), u"");
}

TEST_F(Win32UiKitTest, TheLogBreaksLinesAtEveryLineEndAndTakesLongOutput) {
  kit.InsertText_EditBoxEx(log, u"\r\n热更ip修改成功\r\n");
  kit.InsertText_EditBoxEx(log, u"out");
  kit.InsertText_EditBoxEx(log, u"put\nnext\r");  // a CR LF split over two chunks
  kit.InsertText_EditBoxEx(log, u"\nlast\rline");
  const Text expected = u"\r\n热更ip修改成功\r\noutput\r\nnext\r\nlast\r\nline";
  EXPECT_EQ(logText(), expected);
  EXPECT_EQ(SendMessageW(control(u"编辑框EX_信息显示"), EM_GETLINECOUNT, 0, 0), 6);

  // Far beyond the 30000 characters an edit box holds by default.
  const Text chunk(1000, u'x');
  for (int i = 0; i < 40; ++i) kit.InsertText_EditBoxEx(log, chunk);
  EXPECT_EQ(logText().size(), expected.size() + 40u * chunk.size());
}

bool viewIsAtTheEnd(HWND box) {
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_ALL;
  GetScrollInfo(box, SB_VERT, &scroll);
  return scroll.nPos + static_cast<int>(scroll.nPage) > scroll.nMax;
}

TEST_F(Win32UiKitTest, TheLogFollowsTheNewestTextUnlessTheOperatorScrolledAway) {
  HWND box = control(u"编辑框EX_信息显示");
  for (int i = 0; i < 200; ++i) kit.InsertText_EditBoxEx(log, u"line\r\n");
  EXPECT_GT(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 100);
  EXPECT_TRUE(viewIsAtTheEnd(box));

  // The operator scrolls up to read: new text must not pull the view away.
  SendMessageW(box, WM_VSCROLL, SB_TOP, 0);
  for (int i = 0; i < 50; ++i) kit.InsertText_EditBoxEx(log, u"more\r\n");
  EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

  // Back at the end, the log follows the newest text again.
  SendMessageW(box, WM_VSCROLL, SB_BOTTOM, 0);
  const auto firstBefore = SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
  for (int i = 0; i < 50; ++i) kit.InsertText_EditBoxEx(log, u"newest\r\n");
  EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), firstBefore + 50);
  EXPECT_TRUE(viewIsAtTheEnd(box));
}

TEST_F(Win32UiKitTest, APictureBoxShowsTheImageScaledToFitAndClearsForUnreadableBytes) {
  const Handle box = handles.at(u"图片框EX_图标");
  HWND native = control(u"图片框EX_图标");
  const std::string png = test::pngOfOneColour(512, 256, kRed);
  ASSERT_FALSE(png.empty());
  RECT inside{};
  GetClientRect(native, &inside);

  kit.SetAttribute_PictureBoxEx(box, png);
  const SIZE shown = kit.pictureBox(box)->shownSize();
  EXPECT_EQ(shown.cx, inside.right);
  EXPECT_EQ(shown.cx, 2 * shown.cy);
  // On the screen: red in the middle, the box's own colour above the picture.
  test::Pixels pixels = test::captureClientArea(native);
  EXPECT_EQ(pixels.at(pixels.width / 2, pixels.height / 2), kRed);
  EXPECT_NE(pixels.at(pixels.width / 2, 3), kRed);

  kit.SetAttribute_PictureBoxEx(box, "not a picture");
  EXPECT_EQ(kit.pictureBox(box)->shownSize().cx, 0);
  pixels = test::captureClientArea(native);
  EXPECT_NE(pixels.at(pixels.width / 2, pixels.height / 2), kRed);

  kit.SetAttribute_PictureBoxEx(box, png);
  kit.SetAttribute_PictureBoxEx(box, Bytes());
  EXPECT_EQ(kit.pictureBox(box)->shownSize().cx, 0);
  EXPECT_EQ(kit.pictureBox(handles.at(u"编辑框EX_热更ip")), nullptr);
}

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

// ---- drag and drop -------------------------------------------------------------

struct KitDropRow {
  const char16_t* onto;
  bool takesTheFile;  // the control itself gets the drop; else the window (0)
};

TEST_F(Win32UiKitTest, AFileDroppedOnAPictureBoxOrSingleLineEditBoxGoesToItElseToTheWindow) {
  const KitDropRow rows[] = {
      {u"图片框EX_图标", true},        {u"图片框EX_背景", true},    {u"编辑框EX_背景视频", true},
      {u"编辑框EX_热更ip", true},       {u"编辑框EX_APK路径", true},  // disabled, still under the drop
      {u"编辑框EX_信息显示", false},    {u"按钮EX_签名", false},      {u"按钮EX_反编译", false},
      {u"标签EX_图标", false},          {u"分组框EX_编译签名", false},
  };
  const Text path = u"C:\\games\\新建\\client.apk";
  for (const KitDropRow& row : rows) {
    SCOPED_TRACE(test::utf8(row.onto));
    sink.drops.clear();
    test::dropFile(kit.window(), test::centreIn(kit.window(), control(row.onto)), path);
    ASSERT_EQ(sink.drops.size(), 1u);
    EXPECT_EQ(sink.drops[0].first, row.takesTheFile ? handles.at(row.onto) : Handle{0});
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

  fromAJobThread([&] { kit.activityEnded(); });
  EXPECT_FALSE(bar->isBusy());
  EXPECT_FALSE(IsWindowVisible(bar->busyBar()));
  EXPECT_EQ(bar->message().rfind(u"编译已结束，用时 ", 0), 0u) << test::utf8(bar->message());
  EXPECT_NE(bar->message(), u"编译已结束，用时 0 秒");
  EXPECT_EQ(bar->elapsedText(), u"");

  // A second end changes nothing; the next job starts from zero.
  const Text ended = bar->message();
  kit.activityEnded();
  EXPECT_EQ(bar->message(), ended);
  kit.activityStarted(u"签名");
  EXPECT_EQ(bar->message(), u"正在签名……");
  EXPECT_EQ(bar->elapsedText(), u"已用时 0 秒");
}

TEST_F(Win32UiKitTest, ClosingTheWindowStopsTheStatusStrip) {
  kit.activityStarted(u"反编译");
  const win32::ActivityStatusBar* bar = kit.statusBar();
  close();
  EXPECT_FALSE(bar->isBusy());
}

// ---- building ----------------------------------------------------------------------

Win32UiKit* kitToClose = nullptr;

void CALLBACK closeTheKitsWindow(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (kitToClose && kitToClose->window()) PostMessageW(kitToClose->window(), WM_CLOSE, 0, 0);
}

TEST(Win32UiKitModalLoop, LoadControlExRunsTheWindowUntilItIsClosed) {
  Win32UiKit kit;
  kitToClose = &kit;
  SetTimer(nullptr, 0, 200, closeTheKitsWindow);
  EXPECT_TRUE(kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()), {}));
  kitToClose = nullptr;
  EXPECT_TRUE(kit.isClosed());
  EXPECT_EQ(kit.window(), nullptr);
  // The window is shown only once.
  EXPECT_FALSE(kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()), {}));
}

TEST(Win32UiKitBuilding, RefusesADesignItCannotReadAndACallOffTheWindowThread) {
  Win32UiKit kit{Win32UiKit::Options{.runModalLoop = false}};
  EXPECT_FALSE(kit.LoadControlEx(UiKit::CreateBinEx("not a design"), {}));
  EXPECT_EQ(kit.window(), nullptr);
  auto elsewhere = std::async(std::launch::async, [&] {
    return kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()), {});
  });
  EXPECT_FALSE(elsewhere.get());
}

}  // namespace
}  // namespace pendrok::ui
