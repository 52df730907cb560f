#include "ui/qt/QtUiKit.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "tests/support/TestSupport.h"
#include "tests/ui/FileDropSimulation.h"
#include "tests/ui/MainWindowControls.h"
#include "tests/ui/QtTestApplication.h"
#include "tests/ui/WindowThreadContract.h"
#include "ui/qt/ActivityStatusBar.h"
#include "ui/qt/CaptionWindow.h"
#include "ui/qt/QtText.h"

namespace pendrok::ui {
namespace {

using namespace std::chrono_literals;

// Besides the events themselves it notes whether the latest one arrived on the GUI thread. The
// flag describes only that last event and is false before the first.
class RecordingSink : public EventSink {
 public:
  void onButtonClicked(Handle sender) override {
    clicks.push_back(sender);
    onGuiThread = QThread::currentThread() == qApp->thread();
  }
  void onFileDropped(Handle target, const Text& path) override {
    drops.emplace_back(target, path);
    onGuiThread = QThread::currentThread() == qApp->thread();
  }
  std::vector<Handle> clicks;
  std::vector<std::pair<Handle, Text>> drops;
  bool onGuiThread = false;
};

// The main window built from the embedded design and shown, without the modal loop.
class QtUiKitTest : public ::testing::Test {
 protected:
  // Members are initialized before this body runs, so `kit` may be constructed before the
  // QApplication exists. Its constructor must therefore manage without one.
  QtUiKitTest() { test::qtApplication(); }

  void SetUp() override {
    kit.CallInternalFunction_Ex(&sink);
    // Returns with the window open, because the modal loop is switched off for this kit.
    ASSERT_TRUE(kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()),
                                  [&](Handle handle, const ControlDesign& design) {
                                    handles.emplace(design.name, handle);
                                  }));
    log = handles.at(u"编辑框EX_信息显示");
  }

  // A name missing from the design makes `at` throw, which fails the test at once instead of
  // passing on a null widget.
  QWidget* widget(TextView name) { return kit.widget(handles.at(Text(name))); }
  Text logText() { return kit.GetAttribute_EditBoxEx(log); }

  QtUiKit kit{QtUiKit::Options{.runModalLoop = false}};
  RecordingSink sink;
  std::map<Text, Handle> handles;
  Handle log = 0;
};

TEST_F(QtUiKitTest, BuildsTheNativeWindowAtTheDesignsPlaceAndSizeWithTheStatusBarBelow) {
  ASSERT_NE(kit.window(), nullptr);
  EXPECT_TRUE(kit.window()->isVisible());
  // The native title and the caption drawn inside the window are separate texts: "Pendrok" here,
  // the longer one with the version below.
  EXPECT_EQ(kit.window()->windowTitle(), QStringLiteral("Pendrok"));
  auto* kitWindow = dynamic_cast<CaptionWindow*>(widget(u"窗口EX_1"));
  ASSERT_NE(kitWindow, nullptr);
  EXPECT_EQ(kitWindow->caption(), QStringLiteral("Pendrok V1.4  -ByYessel"));
  // The design's 613, 342 does not apply here: inside the native window the kit window starts at
  // 0, 0.
  EXPECT_EQ(kitWindow->geometry(), QRect(0, 0, 1296, 650));
  // The status bar lies below the design's area and covers none of its controls.
  ASSERT_NE(kit.statusBar(), nullptr);
  EXPECT_TRUE(kit.statusBar()->isVisible());
  EXPECT_EQ(kit.statusBar()->geometry(), QRect(0, 650, 1296, ActivityStatusBar::kHeight));
  // The native window is taller than the design by exactly the status bar: 650 plus kHeight.
  EXPECT_EQ(kit.window()->size(), QSize(1296, 650 + ActivityStatusBar::kHeight));
}

TEST_F(QtUiKitTest, PlacesEveryControlInItsContainerWithItsCaptionAndState) {
  ASSERT_EQ(handles.size(), test::kExpectedControls.size());
  for (const test::ExpectedControl& expected : test::kExpectedControls) {
    if (expected.kind == ControlKind::Window) continue;
    SCOPED_TRACE(test::utf8(Text(expected.name)));
    QWidget* control = widget(expected.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->objectName(), toQString(expected.name));
    EXPECT_EQ(control->parentWidget()->objectName(), toQString(expected.container));
    EXPECT_EQ(control->geometry(), QRect(expected.left, expected.top, expected.width, expected.height));
    EXPECT_EQ(control->isEnabled(), !expected.disabled);
    EXPECT_TRUE(control->isVisible());
    switch (expected.kind) {
      case ControlKind::GroupBox:
        EXPECT_EQ(qobject_cast<QGroupBox*>(control)->title(), toQString(expected.caption));
        break;
      case ControlKind::Label:
        EXPECT_EQ(qobject_cast<QLabel*>(control)->text(), toQString(expected.caption));
        break;
      case ControlKind::Button:
        EXPECT_EQ(qobject_cast<QPushButton*>(control)->text(), toQString(expected.caption));
        break;
      case ControlKind::EditBox:
        if (expected.name == u"编辑框EX_信息显示") {
          ASSERT_NE(qobject_cast<QPlainTextEdit*>(control), nullptr);
          EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(control)->isReadOnly());
        } else {
          ASSERT_NE(qobject_cast<QLineEdit*>(control), nullptr);
          EXPECT_EQ(qobject_cast<QLineEdit*>(control)->text(), QString());
        }
        break;
      case ControlKind::PictureBox:
        ASSERT_NE(qobject_cast<QLabel*>(control), nullptr);
        break;
      case ControlKind::CheckBox:
        ASSERT_NE(qobject_cast<QCheckBox*>(control), nullptr);
        EXPECT_EQ(qobject_cast<QCheckBox*>(control)->text(), toQString(expected.caption));
        EXPECT_FALSE(qobject_cast<QCheckBox*>(control)->isChecked());
        break;
      case ControlKind::List: {
        auto* list = qobject_cast<QTreeWidget*>(control);
        ASSERT_NE(list, nullptr);
        QStringList titles;
        for (int column = 0; column < list->columnCount(); ++column) titles << list->headerItem()->text(column);
        EXPECT_EQ(titles.join(QLatin1Char('|')), toQString(expected.caption));
        EXPECT_EQ(list->topLevelItemCount(), 0);
        break;
      }
      case ControlKind::Window:
        break;
    }
  }
}

TEST_F(QtUiKitTest, AClickReachesTheSinkOnTheGuiThreadOnlyFromAnEnabledButton) {
  // QPushButton::click does nothing on a disabled button, so the sink must still be empty.
  qobject_cast<QPushButton*>(widget(u"按钮EX_反编译"))->click();
  EXPECT_TRUE(sink.clicks.empty());
  qobject_cast<QPushButton*>(widget(u"按钮EX_apk选择"))->click();
  EXPECT_EQ(sink.clicks, std::vector<Handle>{handles.at(u"按钮EX_apk选择")});
  EXPECT_TRUE(sink.onGuiThread);

  kit.ControlSetDisabled(handles.at(u"按钮EX_反编译"), false);
  EXPECT_TRUE(widget(u"按钮EX_反编译")->isEnabled());
  kit.ControlSetDisabled(handles.at(u"按钮EX_apk选择"), true);
  EXPECT_FALSE(widget(u"按钮EX_apk选择")->isEnabled());
}

// The trailing space must survive: the kit does not trim what it is given.
TEST_F(QtUiKitTest, EditBoxesKeepTheirTextExactly) {
  Handle box = handles.at(u"编辑框EX_热更ip");
  kit.SetAttribute_EditBoxEx(box, u"10.0.0.1 ");
  EXPECT_EQ(kit.GetAttribute_EditBoxEx(box), u"10.0.0.1 ");
  kit.SetAttribute_EditBoxEx(box, u"");
  EXPECT_EQ(kit.GetAttribute_EditBoxEx(box), u"");
}

TEST_F(QtUiKitTest, TheLogShowsLineEndsAsLineBreaksAndFollowsTheNewestText) {
  // "\r\n" and a lone "\r" both become one "\n", while the append itself adds no break: "out"
  // followed by "put" reads "output". The in-memory kit, by contrast, keeps "\r\n" as it is.
  kit.InsertText_EditBoxEx(log, u"\r\n热更ip修改成功\r\n");
  kit.InsertText_EditBoxEx(log, u"out");
  kit.InsertText_EditBoxEx(log, u"put\rnext");
  EXPECT_EQ(logText(), u"\n热更ip修改成功\noutput\nnext");

  QScrollBar* bar = qobject_cast<QPlainTextEdit*>(widget(u"编辑框EX_信息显示"))->verticalScrollBar();
  // Enough lines to overflow the box; without a scroll range the checks below would pass without
  // showing anything.
  for (int i = 0; i < 200; ++i) kit.InsertText_EditBoxEx(log, u"line\r\n");
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());

  // The operator scrolls up to read: new text must not pull the view away.
  bar->setValue(0);
  for (int i = 0; i < 50; ++i) kit.InsertText_EditBoxEx(log, u"more\r\n");
  EXPECT_EQ(bar->value(), 0);

  // Back at the end, the log follows the newest text again.
  bar->setValue(bar->maximum());
  // The old end is kept to show that the range really grew, so that being at the maximum means the
  // view has moved.
  int endBefore = bar->maximum();
  for (int i = 0; i < 50; ++i) kit.InsertText_EditBoxEx(log, u"newest\r\n");
  EXPECT_GT(bar->maximum(), endBefore);
  EXPECT_EQ(bar->value(), bar->maximum());
}

QByteArray pngOfSize(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // A new QImage starts with undefined pixels, so it is filled before saving.
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST_F(QtUiKitTest, APictureBoxShowsTheImageScaledToFitAndClearsForUnreadableBytes) {
  Handle box = handles.at(u"图片框EX_图标");
  auto* label = qobject_cast<QLabel*>(widget(u"图片框EX_图标"));
  // Twice as wide as high and larger than the box. Fitted into 128 by 128 it becomes 128 by 64, so
  // a stretched image would fail the ratio check.
  QByteArray png = pngOfSize(512, 256);
  kit.SetAttribute_PictureBoxEx(box, Bytes(png.constData(), static_cast<std::size_t>(png.size())));
  QPixmap shown = label->pixmap();
  ASSERT_FALSE(shown.isNull());
  EXPECT_LE(shown.width(), 128);
  EXPECT_LE(shown.height(), 128);
  EXPECT_EQ(shown.width(), 2 * shown.height());

  kit.SetAttribute_PictureBoxEx(box, "not a picture");
  EXPECT_TRUE(label->pixmap().isNull());
  // Shows the image again first; otherwise the label would already be empty and the check after
  // the empty bytes would prove nothing.
  kit.SetAttribute_PictureBoxEx(box, Bytes(png.constData(), static_cast<std::size_t>(png.size())));
  kit.SetAttribute_PictureBoxEx(box, Bytes());
  EXPECT_TRUE(label->pixmap().isNull());
}

// The Qt window under the thread rules that every window kit keeps.
struct QtWindow {
  QtWindow() { test::qtApplication(); }
  bool open() {
    kit.CallInternalFunction_Ex(&sink);
    return kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()),
                             [&](Handle handle, const ControlDesign& design) { handles.emplace(design.name, handle); });
  }
  Handle handle(TextView name) const { return handles.at(Text(name)); }
  Text logText() { return kit.GetAttribute_EditBoxEx(handle(u"编辑框EX_信息显示")); }
  bool workUntil(const std::function<bool()>& done) { return test::processEventsUntil(done); }
  // The condition never holds, so events are processed for the full duration, and the false result
  // is expected and ignored.
  void workFor(std::chrono::milliseconds duration) { test::processEventsUntil([] { return false; }, duration); }
  void close() { kit.window()->close(); }
  // Closing drops the calls that wait, without carrying them out.
  void destroy() { close(); }
  bool runOnWindowThread(const std::function<void()>& operation) { return kit.runOnGuiThread(operation); }

  QtUiKit kit{QtUiKit::Options{.runModalLoop = false}};
  RecordingSink sink;
  std::map<Text, Handle> handles;
};

TEST_F(QtUiKitTest, AMessageBoxFromAJobThreadShowsOverTheWindowUntilConfirmed) {
  // launch::async forces a real second thread. A deferred job would not start until someone asked
  // for its result.
  auto job = std::async(std::launch::async, [&] { kit.MsgBox_Ex(u"错误", u"找不到文件", u"确认"); });
  // The box runs its own loop on the GUI thread; the operator is a timer inside it.
  QString title, text, buttons;
  QWidget* owner = nullptr;
  bool jobWaitedForTheBox = false;
  QTimer operatorHand;
  QObject::connect(&operatorHand, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The box may not be open yet at a tick; the timer keeps repeating until it is.
    if (!box) return;
    // Stopped before the click so that no further tick acts on the same box.
    operatorHand.stop();
    title = box->windowTitle();
    text = box->text();
    owner = box->parentWidget();
    for (QAbstractButton* button : box->buttons()) buttons += button->text() + QLatin1Char('|');
    // Read while the box is still open: an unfinished job shows that MsgBox_Ex holds its caller
    // until the operator answers.
    jobWaitedForTheBox = job.wait_for(0s) != std::future_status::ready;
    box->buttons().first()->click();
  });
  operatorHand.start(10);
  // Waiting on the job directly would block the GUI thread, which has to show the box before the
  // job can finish.
  EXPECT_TRUE(test::processEventsUntil([&] { return job.wait_for(0s) == std::future_status::ready; }));
  EXPECT_EQ(title, QStringLiteral("错误"));
  EXPECT_EQ(text, QStringLiteral("找不到文件"));
  EXPECT_EQ(owner, kit.window());
  // Exactly one button, carrying the text the caller gave.
  EXPECT_EQ(buttons, QStringLiteral("确认|"));
  EXPECT_TRUE(jobWaitedForTheBox);
}

// ---- drag and drop -------------------------------------------------------------

TEST_F(QtUiKitTest, AFileDroppedOnAPictureBoxOrSingleLineEditBoxGoesToItElseToTheWindow) {
  const QString path = QStringLiteral("/games/新建/client.apk");
  for (const test::DropTarget& row : test::kDropTargets) {
    SCOPED_TRACE(test::utf8(Text(row.onto)));
    sink.drops.clear();
    QWidget* onto = widget(row.onto);
    // The drop is sent to the native window at the control's centre, as a real drag would arrive,
    // so the kit has to work out the target itself.
    ASSERT_TRUE(test::dropOnto(kit.window(), test::centreInWindow(onto), *test::draggedFile(path)));
    ASSERT_EQ(sink.drops.size(), 1u);
    EXPECT_EQ(sink.drops[0].first, row.takesTheFile ? handles.at(Text(row.onto)) : Handle{0});
    EXPECT_EQ(sink.drops[0].second, toText(path));
    EXPECT_TRUE(sink.onGuiThread);
    // An edit box lets the file pass instead of taking its name as typed text.
    if (auto* edit = qobject_cast<QLineEdit*>(onto)) {
      EXPECT_EQ(edit->text(), QString());
    }
  }

  // The caption strip and the status bar belong to no control.
  for (QPoint elsewhere : {QPoint(600, 10), test::centreInWindow(kit.statusBar())}) {
    sink.drops.clear();
    ASSERT_TRUE(test::dropOnto(kit.window(), elsewhere, *test::draggedFile(path)));
    ASSERT_EQ(sink.drops.size(), 1u);
    EXPECT_EQ(sink.drops[0].first, Handle{0});
  }
}

// dropOnto returns whether the drag was taken. Plain text is refused by the window and by a
// picture box but accepted by an edit box, and in no case may it reach the sink as a file.
TEST_F(QtUiKitTest, ADragWithoutAFileIsRefusedButDraggedTextStillLandsInAnEditBox) {
  EXPECT_FALSE(test::dropOnto(kit.window(), QPoint(600, 10), *test::draggedText(QStringLiteral("text"))));
  EXPECT_FALSE(test::dropOnto(kit.window(), test::centreInWindow(widget(u"图片框EX_图标")),
                              *test::draggedText(QStringLiteral("text"))));
  EXPECT_TRUE(test::dropOnto(kit.window(), test::centreInWindow(widget(u"编辑框EX_热更ip")),
                             *test::draggedText(QStringLiteral("10.0.0.1"))));
  EXPECT_EQ(qobject_cast<QLineEdit*>(widget(u"编辑框EX_热更ip"))->text(), QStringLiteral("10.0.0.1"));
  EXPECT_TRUE(sink.drops.empty());
}

// ---- the status bar ------------------------------------------------------------

// Runs `call` on a job thread, letting the GUI thread work until it returns.
void fromAJobThread(const std::function<void()>& call) {
  auto job = std::async(std::launch::async, call);
  ASSERT_TRUE(test::processEventsUntil([&] { return job.wait_for(0s) == std::future_status::ready; }));
}

TEST_F(QtUiKitTest, TheStatusBarShowsAJobWithABusyBarAndItsSecondsUntilItEnds) {
  ActivityStatusBar* bar = kit.statusBar();
  EXPECT_EQ(bar->message(), QStringLiteral("就绪"));
  EXPECT_FALSE(bar->isBusy());
  EXPECT_FALSE(bar->busyBar()->isVisible());

  fromAJobThread([&] { kit.activityStarted(u"编译"); });
  EXPECT_TRUE(bar->isBusy());
  EXPECT_TRUE(bar->busyBar()->isVisible());
  EXPECT_EQ(bar->busyBar()->maximum(), 0);  // a bar without an end keeps moving
  EXPECT_EQ(bar->message(), QStringLiteral("正在编译……"));
  EXPECT_EQ(bar->elapsedText(), QStringLiteral("已用时 0 秒"));
  // Waits for a real second to pass, so the running time is seen to advance while the job is
  // active.
  EXPECT_TRUE(test::processEventsUntil([&] { return bar->elapsedText() == QStringLiteral("已用时 1 秒"); }));

  fromAJobThread([&] { kit.activityEnded(true); });
  EXPECT_FALSE(bar->isBusy());
  EXPECT_FALSE(bar->busyBar()->isVisible());
  EXPECT_TRUE(bar->message().startsWith(QStringLiteral("编译已结束，用时 "))) << bar->message().toStdString();
  // At least one second has gone by, so a zero here would mean the elapsed time was lost when the
  // job ended.
  EXPECT_FALSE(bar->message().startsWith(QStringLiteral("编译已结束，用时 0 秒")));

  // A second end changes nothing; the next job starts from zero.
  QString ended = bar->message();
  // Called on the GUI thread this time, which must work as well as a call from a job thread.
  kit.activityEnded(true);
  EXPECT_EQ(bar->message(), ended);
  kit.activityStarted(u"签名");
  EXPECT_EQ(bar->message(), QStringLiteral("正在签名……"));
  // The counter must not carry over the time of the job before.
  EXPECT_EQ(bar->elapsedText(), QStringLiteral("已用时 0 秒"));

  // A job that failed says so.
  fromAJobThread([&] { kit.activityEnded(false); });
  EXPECT_FALSE(bar->isBusy());
  EXPECT_EQ(bar->message(), QStringLiteral("签名失败，用时 0 秒"));
}

// The activity is never ended by its job here; closing alone has to leave the busy state.
TEST_F(QtUiKitTest, ClosingTheWindowStopsTheStatusBar) {
  kit.activityStarted(u"反编译");
  kit.window()->close();
  EXPECT_FALSE(kit.statusBar()->isBusy());
}

TEST(QtUiKitModalLoop, LoadControlExRunsTheWindowUntilItIsClosed) {
  test::qtApplication();
  // The default options run the modal loop, so LoadControlEx blocks and the timer must be set
  // before the call.
  QtUiKit kit;
  bool closedByTimer = false;
  QTimer::singleShot(50ms, [&] {
    closedByTimer = true;
    kit.window()->close();
  });
  EXPECT_TRUE(kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()), {}));
  // The timer fires inside the loop, so this shows that the call did not return before the window
  // was closed.
  EXPECT_TRUE(closedByTimer);
  EXPECT_TRUE(kit.isClosed());
}

TEST(QtUiKitModalLoop, RefusesADesignItCannotRead) {
  test::qtApplication();
  QtUiKit kit;
  // No timer closes a window here, so the call must return without entering the loop, or the test
  // would hang.
  EXPECT_FALSE(kit.LoadControlEx(UiKit::CreateBinEx("not a design"), {}));
  EXPECT_EQ(kit.window(), nullptr);
}

}  // namespace
}  // namespace pendrok::ui

// The suite and its instance must share a namespace.
namespace pendrok::test {
// Runs every test of the shared contract with QtWindow as its window type.
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, WindowThreadContract, ui::QtWindow);
}  // namespace pendrok::test
