// The Win32 kit on its own: the window it builds from the design and the
// kit's operations on its controls, on the window thread.
#include "ui/win32/Win32UiKit.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <array>
#include <future>
#include <system_error>
#include <thread>

#include "tests/support/TestSupport.h"
#include "tests/ui/MainWindowControls.h"
#include "tests/win32/Win32UiKitFixture.h"
#include "tests/win32/WindowTestSupport.h"

namespace pendrok::ui {
namespace {

using namespace std::chrono_literals;
using test::styleOf;
using test::Win32UiKitTest;

// Colours here are 0xRRGGBB, the reverse byte order of a Win32 COLORREF.
constexpr std::uint32_t kRed = 0xff0000;

// The offset of a control's container inside the kit window, from the design.
POINT containerOrigin(std::u16string_view container) {
  // Adds up the offsets from the container outwards until it reaches the window, whose own offset
  // counts as zero. A group at (10, 20) inside a group at (100, 50) gives (110, 70). A name that
  // is not in the table also gives (0, 0).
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
    case ControlKind::CheckBox:
      return u"Button";
    case ControlKind::Label:
      return u"Static";
    case ControlKind::EditBox:
      return u"Edit";
    case ControlKind::PictureBox:
      return u"PendrokPictureBox";
    case ControlKind::List:
      return u"SysListView32";
  }
  return {};
}

TEST_F(Win32UiKitTest, BuildsTheMainWindowWithTheKitWindowFillingTheDesignsAreaAndTheStatusStripBelow) {
  HWND main = kit.window();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(test::className(main), u"PendrokMainWindow");
  EXPECT_EQ(test::textOf(main), u"Pendrok");
  RECT client{};
  GetClientRect(main, &client);
  // A client rectangle starts at (0, 0), so right and bottom are its width and height. The status
  // strip is added below the design's 650 pixels, not taken out of them.
  EXPECT_EQ(client.right, 1296);
  EXPECT_EQ(client.bottom, 650 + win32::ActivityStatusBar::kHeight);
  EXPECT_EQ(GetWindowLongPtrW(main, GWL_STYLE) & WS_THICKFRAME, 0) << "the window must not be resizable";

  HWND kitWindow = control(u"窗口EX_1");
  EXPECT_EQ(GetParent(kitWindow), main);
  EXPECT_EQ(test::textOf(kitWindow), u"Pendrok V1.4  -ByYessel");
  RECT place = test::placeInParent(kitWindow);
  // RECT has no comparison operator, so the four edges are compared as an array.
  EXPECT_EQ((std::array{place.left, place.top, place.right, place.bottom}), (std::array<LONG, 4>{0, 0, 1296, 650}));

  ASSERT_NE(kit.statusBar(), nullptr);
  place = test::placeInParent(kit.statusBar()->window());
  EXPECT_EQ((std::array{place.left, place.top, place.right, place.bottom}),
            (std::array<LONG, 4>{0, 650, 1296, 650 + win32::ActivityStatusBar::kHeight}));
}

TEST_F(Win32UiKitTest, PlacesEveryControlOnTheKitWindowWithItsClassCaptionAndState) {
  // With equal counts, and each expected name looked up below, the kit can have built no extra
  // control.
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

    // Group boxes are siblings of the controls drawn inside them, not their parents. Positions
    // that the design gives relative to a group must therefore be turned into positions on the kit
    // window.
    EXPECT_EQ(GetParent(native), kitWindow);
    const POINT origin = containerOrigin(expected.container);
    const RECT place = test::placeInParent(native);
    EXPECT_EQ((std::array{place.left, place.top, place.right - place.left, place.bottom - place.top}),
              (std::array<LONG, 4>{origin.x + expected.left, origin.y + expected.top, expected.width, expected.height}));
    EXPECT_EQ(test::textOf(native), Text(expected.caption));
    const LONG_PTR style = styleOf(native);
    if (expected.kind == ControlKind::GroupBox) {
      // Button types are values within the mask and not separate bits. BS_PUSHBUTTON is 0, so
      // testing for it as a flag would tell nothing.
      EXPECT_EQ(style & BS_TYPEMASK, BS_GROUPBOX);
    }
    if (expected.kind == ControlKind::Button) {
      EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON);
    }
    if (expected.kind == ControlKind::EditBox) {
      // The log is the only edit box that is multi-line, read-only and scrollable; the others must
      // have none of the three styles.
      const bool isLog = expected.name == u"编辑框EX_信息显示";
      EXPECT_EQ((style & ES_MULTILINE) != 0, isLog);
      EXPECT_EQ((style & ES_READONLY) != 0, isLog);
      EXPECT_EQ((style & WS_VSCROLL) != 0, isLog);
    }
  }
}

TEST_F(Win32UiKitTest, AClickReachesTheSinkOnTheWindowThreadOnlyFromAnEnabledButton) {
  // This button starts out disabled in the design, so the click must not reach the sink.
  SendMessageW(control(u"按钮EX_反编译"), BM_CLICK, 0, 0);
  EXPECT_TRUE(sink.clicks.empty());
  SendMessageW(control(u"按钮EX_apk选择"), BM_CLICK, 0, 0);
  EXPECT_EQ(sink.clicks, std::vector<Handle>{handles.at(u"按钮EX_apk选择")});
  EXPECT_TRUE(sink.onWindowThread);

  // The argument says whether the control is disabled, so false enables it.
  kit.ControlSetDisabled(handles.at(u"按钮EX_反编译"), false);
  EXPECT_TRUE(IsWindowEnabled(control(u"按钮EX_反编译")));
  kit.ControlSetDisabled(handles.at(u"按钮EX_apk选择"), true);
  EXPECT_FALSE(IsWindowEnabled(control(u"按钮EX_apk选择")));
  SendMessageW(control(u"按钮EX_apk选择"), BM_CLICK, 0, 0);
  EXPECT_EQ(sink.clicks.size(), 1u);
}

// The text of one cell of a list view.
Text cellOf(HWND list, int row, int column) {
  // The message returns the number of characters copied, which bounds the result. The buffer has
  // room for 511 characters and a NUL, so longer cells would be cut.
  wchar_t buffer[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 512;
  const auto length = SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return Text(buffer, buffer + length);
}

TEST_F(Win32UiKitTest, AListShowsItsRowsUnderItsColumnsAndADoubleClickActivatesTheRow) {
  HWND list = control(u"列表EX_批量");
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 4);
  const ui::Handle handle = handles.at(u"列表EX_批量");

  // Rows exist, with empty cells, as soon as the count is set; row 1 is read below before anything
  // was written to it.
  kit.SetRowCount_ListEx(handle, 3);
  kit.SetRow_ListEx(handle, 0, {u"北区", u"完成", u"12.5", u"C:\\出包\\北区.apk"});
  kit.SetRow_ListEx(handle, 2, {u"broken", u"失败（修改）"});  // the missing cells are empty
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(cellOf(list, 0, 0), u"北区");
  EXPECT_EQ(cellOf(list, 0, 3), u"C:\\出包\\北区.apk");
  EXPECT_EQ(cellOf(list, 1, 1), u"");
  EXPECT_EQ(cellOf(list, 2, 1), u"失败（修改）");
  EXPECT_EQ(cellOf(list, 2, 2), u"");
  // Rows count from 0, so writing row 4 makes five rows, with row 3 left empty in between.
  kit.SetRow_ListEx(handle, 4, {u"late"});  // the list grows to hold it
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 5);
  kit.SetRowCount_ListEx(handle, 2);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);

  // From another thread, as the batch's workers call it.
  std::thread worker([&] { kit.SetRow_ListEx(handle, 1, {u"南区", u"正在签名"}); });
  // Pumps before joining, so that a call which needs the window thread can complete.
  EXPECT_TRUE(test::pumpMessagesUntil([&] { return cellOf(list, 1, 1) == u"正在签名"; }));
  worker.join();

  RECT row{};
  // LVM_GETITEMRECT reads the wanted part from the left field and then overwrites the whole
  // rectangle with the answer.
  row.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row)));
  // Five pixels in from the left edge and halfway down, so the point lies inside row 1.
  const LPARAM at = MAKELPARAM(row.left + 5, (row.top + row.bottom) / 2);
  // The four messages follow the order Windows uses for a double click: the second press arrives
  // as WM_LBUTTONDBLCLK in place of a second WM_LBUTTONDOWN.
  SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(list, WM_LBUTTONUP, 0, at);
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(list, WM_LBUTTONUP, 0, at);
  EXPECT_TRUE(test::pumpMessagesUntil([&] { return !sink.activatedRows.empty(); }));
  // One double click must report the row once, even though it includes two presses.
  ASSERT_EQ(sink.activatedRows.size(), 1u);
  EXPECT_EQ(sink.activatedRows[0], (std::pair<ui::Handle, std::size_t>{handle, 1}));
  EXPECT_TRUE(sink.onWindowThread);
}

TEST_F(Win32UiKitTest, EditBoxesKeepTheirTextExactly) {
  Handle box = handles.at(u"编辑框EX_热更ip");
  // The blanks at both ends are part of the test: the kit must not trim them.
  kit.SetAttribute_EditBoxEx(box, u" 热更.example.com ");
  EXPECT_EQ(kit.GetAttribute_EditBoxEx(box), u" 热更.example.com ");
  kit.InsertText_EditBoxEx(box, u":8080");
  EXPECT_EQ(kit.GetAttribute_EditBoxEx(box), u" 热更.example.com :8080");
  kit.SetAttribute_EditBoxEx(box, u"");
  EXPECT_EQ(kit.GetAttribute_EditBoxEx(box), u"");
  // Handle 0 names no control, and reading it gives empty text instead of failing.
  EXPECT_EQ(kit.GetAttribute_EditBoxEx(0), u"");
}

TEST_F(Win32UiKitTest, TheLogBreaksLinesAtEveryLineEndAndTakesLongOutput) {
  kit.InsertText_EditBoxEx(log, u"\r\n热更ip修改成功\r\n");
  kit.InsertText_EditBoxEx(log, u"out");
  kit.InsertText_EditBoxEx(log, u"put\nnext\r");  // a CR LF split over two chunks
  kit.InsertText_EditBoxEx(log, u"\nlast\rline");
  // The LF joins the CR that ended the previous chunk to make one line end, while the lone CR
  // after "last" becomes a CR LF of its own.
  const Text expected = u"\r\n热更ip修改成功\r\noutput\r\nnext\r\nlast\r\nline";
  EXPECT_EQ(logText(), expected);
  // The expected text has five line ends, which makes six lines, the first of them empty.
  EXPECT_EQ(SendMessageW(control(u"编辑框EX_信息显示"), EM_GETLINECOUNT, 0, 0), 6);

  // Far beyond the 30000 characters an edit box holds by default.
  const Text chunk(1000, u'x');
  for (int i = 0; i < 40; ++i) kit.InsertText_EditBoxEx(log, chunk);
  // 40 chunks of 1000 characters come on top of the earlier text; the exact sum shows that nothing
  // was refused and nothing dropped from the front.
  EXPECT_EQ(logText().size(), expected.size() + 40u * chunk.size());
}

// nMax is the last position inclusive, so the furthest nPos is nMax - nPage + 1. With nMax 200 and
// a page of 10 that is 191: 191 + 10 is greater than 200, while 190 + 10 is not.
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
  // Lines count from 0, so a first visible line above 100 means that the view moved down with the
  // text.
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
  // Each append adds one line, so a view that follows the end moves by exactly 50.
  EXPECT_EQ(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), firstBefore + 50);
  EXPECT_TRUE(viewIsAtTheEnd(box));
}

TEST_F(Win32UiKitTest, APictureBoxShowsTheImageScaledToFitAndClearsForUnreadableBytes) {
  const Handle box = handles.at(u"图片框EX_图标");
  HWND native = control(u"图片框EX_图标");
  // Twice as wide as high, so that in this box the width is the limit and some of the box stays
  // free above and below the picture.
  const std::string png = test::pngOfOneColour(512, 256, kRed);
  ASSERT_FALSE(png.empty());
  RECT inside{};
  GetClientRect(native, &inside);

  kit.SetAttribute_PictureBoxEx(box, png);
  const SIZE shown = kit.pictureBox(box)->shownSize();
  // The picture fills the full width and keeps its 2:1 shape: in a box 96 pixels wide it would be
  // 96 by 48.
  EXPECT_EQ(shown.cx, inside.right);
  EXPECT_EQ(shown.cx, 2 * shown.cy);
  // On the screen: red in the middle, the box's own colour above the picture.
  test::Pixels pixels = test::captureClientArea(native);
  EXPECT_EQ(pixels.at(pixels.width / 2, pixels.height / 2), kRed);
  // Three pixels from the top lies in the free band above the centred picture.
  EXPECT_NE(pixels.at(pixels.width / 2, 3), kRed);

  // Unreadable bytes must remove the previous picture, not leave it standing; the pixel check
  // below confirms this on the screen.
  kit.SetAttribute_PictureBoxEx(box, "not a picture");
  EXPECT_EQ(kit.pictureBox(box)->shownSize().cx, 0);
  pixels = test::captureClientArea(native);
  EXPECT_NE(pixels.at(pixels.width / 2, pixels.height / 2), kRed);

  // The picture is set again first, so that the empty bytes have something to clear.
  kit.SetAttribute_PictureBoxEx(box, png);
  kit.SetAttribute_PictureBoxEx(box, Bytes());
  EXPECT_EQ(kit.pictureBox(box)->shownSize().cx, 0);
  // A handle of another kind of control gives null and not a wrongly typed box.
  EXPECT_EQ(kit.pictureBox(handles.at(u"编辑框EX_热更ip")), nullptr);
}
// ---- building ----------------------------------------------------------------------

Win32UiKit* kitToClose = nullptr;

// A timer procedure gets no user data, so the kit reaches it through a global. The timer has no
// window, so Windows chose its id and passes it in here; killing it makes the timer fire once. The
// close is posted, so it is handled by the kit's loop after this callback has returned.
void CALLBACK closeTheKitsWindow(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (kitToClose && kitToClose->window()) PostMessageW(kitToClose->window(), WM_CLOSE, 0, 0);
}

TEST(Win32UiKitModalLoop, LoadControlExRunsTheWindowUntilItIsClosed) {
  Win32UiKit kit;
  kitToClose = &kit;
  // Must be set before LoadControlEx, which does not return until the window is closed. The kit's
  // own loop delivers the timer.
  SetTimer(nullptr, 0, 200, closeTheKitsWindow);
  EXPECT_TRUE(kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()), {}));
  // The kit is local to this test, so the global must not keep pointing at it.
  kitToClose = nullptr;
  EXPECT_TRUE(kit.isClosed());
  EXPECT_EQ(kit.window(), nullptr);
  // The window is shown only once.
  EXPECT_FALSE(kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()), {}));
}

// Overrides the click only and relies on the base class for the other events. The error code 5 is
// what the test looks for on the other side of the loop.
class ThrowingSink : public EventSink {
 public:
  void onButtonClicked(Handle) override { throw std::system_error(5, std::system_category(), "click"); }
};

HWND buttonToClick = nullptr;

// Runs once from the kit's loop, by which time the load callback has stored the button. Posting
// the click makes the sink throw while that loop dispatches a message, not inside this timer
// callback.
void CALLBACK clickTheButton(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  PostMessageW(buttonToClick, BM_CLICK, 0, 0);
}

TEST(Win32UiKitModalLoop, AnExceptionFromTheSinkClosesTheWindowAndLeavesLoadControlEx) {
  Win32UiKit kit;
  ThrowingSink sink;
  kit.CallInternalFunction_Ex(&sink);
  SetTimer(nullptr, 0, 200, clickTheButton);
  try {
    kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()), [&](Handle handle, const ControlDesign& design) {
      if (design.name == u"按钮EX_apk选择") buttonToClick = kit.control(handle);
    });
    // Reached only if LoadControlEx returns normally. It is not fatal, so the checks on the closed
    // window still run.
    ADD_FAILURE() << "the exception was lost";
  } catch (const std::system_error& error) {
    // The same type and code arrive here, so the exception was carried out whole and not replaced
    // by a general one.
    EXPECT_EQ(error.code().value(), 5);
  }
  EXPECT_TRUE(kit.isClosed());
  EXPECT_EQ(kit.window(), nullptr);
}

TEST(Win32UiKitBuilding, RefusesADesignItCannotReadAndACallOffTheWindowThread) {
  Win32UiKit kit{Win32UiKit::Options{.runModalLoop = false}};
  EXPECT_FALSE(kit.LoadControlEx(UiKit::CreateBinEx("not a design"), {}));
  // A refused design must not leave a half-built window behind.
  EXPECT_EQ(kit.window(), nullptr);
  // This time the design is readable and the thread is what is wrong. The window thread pumps
  // nothing while it waits in get(), so the refusal has to come without its help.
  auto elsewhere = std::async(std::launch::async, [&] {
    return kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()), {});
  });
  EXPECT_FALSE(elsewhere.get());
}

}  // namespace
}  // namespace pendrok::ui
