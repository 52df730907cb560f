/*
 * Drives the in-memory window kit through a small design and checks what it stores and what it
 * passes on. The fixture installs a recording sink, loads the design and notes each handle
 * reported, so that tests can address controls by name or by handle. Clicks and dropped files come
 * back through the sink, appended text and message boxes through observers, and everything else is
 * read from the kit. Tests about a missing sink or a bad design build a kit of their own.
 */
#include "ui/memory/MemoryUiKit.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/TestSupport.h"

namespace pendrok::ui {
namespace {

// Fields are separated by tabs. The first line gives the window title with its place and size;
// each further line gives name, kind, caption, container, left, top, width, height and flags. Thus
// "Off" is a button captioned "off" inside W at 110, 30, sized 40 by 20 and disabled. An empty
// field still needs its tab, or the later fields would move up.
constexpr char kDesign[] =
    "title\tSmall\t0\t0\t200\t100\n"
    "W\twindow\tcaption\t\t0\t0\t200\t100\t\n"
    "Log\teditbox\t\tW\t0\t0\t100\t100\tmultiline\n"
    "Go\tbutton\tgo\tW\t110\t0\t40\t20\t\n"
    "Off\tbutton\toff\tW\t110\t30\t40\t20\tdisabled\n"
    "Note\tlabel\tnote\tW\t110\t60\t40\t20\t\n"
    "Pic\tpicturebox\t\tW\t150\t0\t40\t40\t\n"
    "Path\teditbox\t\tW\t0\t110\t100\t20\t\n";

// Keeps events in order of arrival and never clears them itself, so a test that checks several
// cases must clear the lists or expect the earlier entries too.
class RecordingSink : public EventSink {
 public:
  void onButtonClicked(Handle sender) override { clicks.push_back(sender); }
  void onFileDropped(Handle target, const Text& path) override { drops.emplace_back(target, path); }
  std::vector<Handle> clicks;
  std::vector<std::pair<Handle, Text>> drops;
};

class MemoryUiKitTest : public ::testing::Test {
 protected:
  // An ASSERT that fails here keeps the test body from running, so tests can rely on a loaded
  // design.
  void SetUp() override {
    kit.CallInternalFunction_Ex(&sink);
    ASSERT_TRUE(kit.LoadControlEx(UiKit::CreateBinEx(kDesign), [&](Handle handle, const ControlDesign& design) {
      reported.emplace_back(handle, design.name);
    }));
  }

  MemoryUiKit kit;
  RecordingSink sink;
  // Filled during LoadControlEx, one pair for each callback, in the order of the calls.
  std::vector<std::pair<Handle, Text>> reported;
};

TEST_F(MemoryUiKitTest, ReportsEveryControlInDesignOrderWithItsOwnHandle) {
  std::vector<Text> names;
  for (const auto& [handle, name] : reported) {
    names.push_back(name);
    // Checking both directions shows that handles are distinct: if two controls shared one,
    // design(handle) could give the name of only one of them.
    EXPECT_EQ(kit.handleOf(name), handle);
    EXPECT_EQ(kit.design(handle)->name, name);
  }
  // Comparing the whole list also catches a control that is left out or reported twice.
  EXPECT_EQ(names, (std::vector<Text>{u"W", u"Log", u"Go", u"Off", u"Note", u"Pic", u"Path"}));
  EXPECT_EQ(kit.windowTitle(), u"Small");
}

TEST_F(MemoryUiKitTest, StartsFromTheDesignsCaptionsAndStates) {
  EXPECT_EQ(kit.text(u"Note"), u"note");
  EXPECT_EQ(kit.text(u"Log"), u"");
  EXPECT_TRUE(kit.isEnabled(u"Go"));
  EXPECT_FALSE(kit.isEnabled(u"Off"));
}

// click returns whether the click was delivered. A disabled button, a label, an unknown name and
// handle 0 all give false and leave no trace in the sink.
TEST_F(MemoryUiKitTest, AClickReachesTheSinkOnlyFromAnEnabledButton) {
  EXPECT_TRUE(kit.click(u"Go"));
  EXPECT_FALSE(kit.click(u"Off"));
  EXPECT_FALSE(kit.click(u"Note"));
  EXPECT_FALSE(kit.click(u"Missing"));
  EXPECT_FALSE(kit.click(Handle{0}));
  EXPECT_EQ(sink.clicks, std::vector<Handle>{kit.handleOf(u"Go")});

  // Swaps the two buttons' states to show that the current state counts, not the design's. The
  // final list still starts with the Go click from the first half.
  kit.ControlSetDisabled(kit.handleOf(u"Off"), false);
  kit.ControlSetDisabled(kit.handleOf(u"Go"), true);
  EXPECT_TRUE(kit.click(u"Off"));
  EXPECT_FALSE(kit.click(u"Go"));
  EXPECT_EQ(sink.clicks, (std::vector<Handle>{kit.handleOf(u"Go"), kit.handleOf(u"Off")}));
}

struct DropRow {
  const char16_t* onto;
  const char16_t* expectedTarget;  // empty: the window (0)
};

TEST_F(MemoryUiKitTest, ADroppedFileGoesToAPictureBoxOrSingleLineEditBoxElseToTheWindow) {
  const DropRow rows[] = {
      {u"Pic", u"Pic"}, {u"Path", u"Path"},  // take dropped files
      {u"Log", u""},    {u"Go", u""},   {u"Off", u""}, {u"Note", u""}, {u"W", u""}, {u"Missing", u""},
  };
  for (const DropRow& row : rows) {
    SCOPED_TRACE(test::utf8(row.onto));
    sink.drops.clear();
    // The drop succeeds even for "Missing": a name that matches no control falls back to the
    // window.
    ASSERT_TRUE(kit.dropFile(row.onto, u"/in/客户端.apk"));
    ASSERT_EQ(sink.drops.size(), 1u);
    // Works for the window rows because handleOf gives 0 for the empty name. Row W expects 0 as
    // well, not W's own handle.
    EXPECT_EQ(sink.drops[0].first, kit.handleOf(row.expectedTarget));
    EXPECT_EQ(sink.drops[0].second, u"/in/客户端.apk");
  }
  EXPECT_TRUE(kit.dropFile(Handle{0}, u"/in/a.png"));
  EXPECT_EQ(sink.drops.back(), (std::pair<Handle, Text>{0, u"/in/a.png"}));

  // Without a sink nobody can receive the file, so dropFile returns false. The empty callback
  // given to LoadControlEx shows that reporting is optional.
  MemoryUiKit withoutSink;
  ASSERT_TRUE(withoutSink.LoadControlEx(UiKit::CreateBinEx(kDesign), {}));
  EXPECT_FALSE(withoutSink.dropFile(u"Pic", u"/in/a.png"));
}

TEST_F(MemoryUiKitTest, RecordsTheActivityThatRunsAndEveryOneStarted) {
  EXPECT_EQ(kit.currentActivity(), std::nullopt);
  EXPECT_EQ(kit.lastActivitySucceeded(), std::nullopt);
  kit.activityStarted(u"编译");
  EXPECT_EQ(kit.currentActivity(), u"编译");
  kit.activityEnded(false);
  EXPECT_EQ(kit.currentActivity(), std::nullopt);
  // The result is optional, so this tells a failed activity (false) from none having ended yet
  // (nullopt).
  EXPECT_EQ(kit.lastActivitySucceeded(), false);
  // Activities may be reported from a job thread. The join comes before the reads, so they are
  // sure to see the new activity.
  std::thread job([&] { kit.activityStarted(u"签名"); });
  job.join();
  EXPECT_EQ(kit.currentActivity(), u"签名");
  EXPECT_EQ(kit.startedActivities(), (std::vector<Text>{u"编译", u"签名"}));
}

TEST_F(MemoryUiKitTest, KeepsTextsPicturesAndMessageBoxes) {
  Handle log = kit.handleOf(u"Log");
  // This kit keeps "\r\n" as given, and the insert goes at the end: "a\r\n" and then "b" reads
  // back as "a\r\nb".
  kit.SetAttribute_EditBoxEx(log, u"a\r\n");
  kit.InsertText_EditBoxEx(log, u"b");
  EXPECT_EQ(kit.GetAttribute_EditBoxEx(log), u"a\r\nb");

  // The length is passed because the data holds a zero byte after PNG; read as a C string it would
  // end after four bytes instead of six.
  kit.SetAttribute_PictureBoxEx(kit.handleOf(u"Pic"), Bytes("\x89PNG\0x", 6));
  EXPECT_EQ(kit.picture(u"Pic"), Bytes("\x89PNG\0x", 6));

  // The same box must reach both the kit's own record and the observer, once each.
  std::vector<MemoryUiKit::MessageBox> seen;
  kit.setMessageBoxObserver([&](const MemoryUiKit::MessageBox& box) { seen.push_back(box); });
  kit.MsgBox_Ex(u"提示", u"message", u"确认");
  ASSERT_EQ(kit.messageBoxes().size(), 1u);
  EXPECT_EQ(kit.messageBoxes()[0].caption, u"提示");
  EXPECT_EQ(kit.messageBoxes()[0].message, u"message");
  EXPECT_EQ(kit.messageBoxes()[0].buttons, u"确认");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, u"message");
}

// No control has handle 99, and 0 means the window. Writes to such handles do nothing, and reads
// give empty text or no design.
TEST_F(MemoryUiKitTest, IgnoresUnknownHandles) {
  kit.SetAttribute_EditBoxEx(99, u"x");
  kit.InsertText_EditBoxEx(0, u"x");
  kit.ControlSetDisabled(99, true);
  EXPECT_EQ(kit.GetAttribute_EditBoxEx(99), u"");
  EXPECT_FALSE(kit.design(99));
}

// The flag shows that a refused design reports no controls at all, so a caller is not left holding
// handles from a failed load.
TEST(MemoryUiKit, RefusesADesignItCannotRead) {
  MemoryUiKit kit;
  bool reported = false;
  EXPECT_FALSE(kit.LoadControlEx(UiKit::CreateBinEx("title\tT\n"), [&](Handle, const ControlDesign&) {
    reported = true;
  }));
  EXPECT_FALSE(reported);
}

// Many threads append at once: every append lands whole, none is lost, and the
// observer sees the appends in exactly the order of the text.
TEST_F(MemoryUiKitTest, ConcurrentAppendsAreNeitherLostNorTornAndObservedInOrder) {
  // 8 threads with 500 appends each make 4000 appends in all.
  constexpr int kThreads = 8;
  constexpr int kAppends = 500;
  Handle log = kit.handleOf(u"Log");
  Text observed;  // written only under the kit's delivery lock
  kit.setAppendObserver([&](Handle box, const Text& text) {
    EXPECT_EQ(box, log);
    observed += text;
  });

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kAppends; ++i) {
        // Each append names its thread and its number, so thread 2 writes "<C17>" for i = 17. The
        // brackets make a torn or mixed append visible when the text is parsed below.
        kit.InsertText_EditBoxEx(log, u"<" + Text(1, char16_t(u'A' + t)) + test::u(std::to_string(i)) + u">");
      }
    });
  }
  // All threads must have finished before the text and `observed` are read.
  for (std::thread& thread : threads) thread.join();

  Text all = kit.GetAttribute_EditBoxEx(log);
  EXPECT_EQ(observed, all);
  // Each thread's appends appear whole and in its own order.
  std::vector<int> next(kThreads, 0);
  // Walks the text one append at a time. For "<C17>" at position 0, `end` is 4, the letter gives
  // thread 2, the two characters from position 2 give "17", and the next append starts at 5.
  std::size_t position = 0;
  while (position < all.size()) {
    ASSERT_EQ(all[position], u'<');
    std::size_t end = all.find(u'>', position);
    ASSERT_NE(end, Text::npos);
    int thread = all[position + 1] - u'A';
    // The range is asserted first because `thread` indexes `next`.
    ASSERT_GE(thread, 0);
    ASSERT_LT(thread, kThreads);
    EXPECT_EQ(test::utf8(all.substr(position + 2, end - position - 2)), std::to_string(next[thread]));
    ++next[thread];
    position = end + 1;
  }
  // The loop above checks the order, but appends missing from a thread's end show only in these
  // counts.
  for (int count : next) EXPECT_EQ(count, kAppends);
}

// A sink that uses the kit from inside the click, as the form does.
TEST_F(MemoryUiKitTest, TheSinkMayUseTheKitDuringAClick) {
  // Calls back into the kit while click is still running. A kit that held a non-recursive lock of
  // its own during the call would hang here.
  class Echo : public EventSink {
   public:
    explicit Echo(MemoryUiKit& kit) : kit_(kit) {}
    void onButtonClicked(Handle) override { kit_.InsertText_EditBoxEx(kit_.handleOf(u"Log"), u"clicked"); }

   private:
    MemoryUiKit& kit_;
  } echo(kit);
  kit.CallInternalFunction_Ex(&echo);
  EXPECT_TRUE(kit.click(u"Go"));
  EXPECT_EQ(kit.text(u"Log"), u"clicked");
}

}  // namespace
}  // namespace pendrok::ui
