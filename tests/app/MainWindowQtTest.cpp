// The real window: the form on the Qt kit, built from the embedded design.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <signal.h>

#include "app/MainForm.h"
#include "tests/app/QuietServices.h"
#include "tests/app/RecordingFileDialog.h"
#include "tests/app/ToolStandIns.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FileDropSimulation.h"
#include "tests/ui/MainWindowControls.h"
#include "tests/ui/QtTestApplication.h"
#include "tests/ui/SampleBoxValues.h"
#include "platform/CodePages.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/qt/ActivityStatusBar.h"
#include "ui/qt/QtFileDialog.h"
#include "ui/qt/QtText.h"
#include "ui/qt/QtTranslations.h"
#include "ui/qt/QtUiKit.h"

namespace pendrok {
namespace {

using namespace std::chrono_literals;

// The build passes the directory in as a macro, which must be a string literal because
// QStringLiteral turns it into a QString at compile time.
const QString kScreenshotDirectory = QStringLiteral(PENDROK_SCREENSHOT_DIR);

// This must return void, since ASSERT_TRUE leaves the function with a plain return. A directory
// that cannot be made fails the test and skips the save, but the calling test carries on.
void saveScreenshot(QWidget* window, const QString& name) {
  ASSERT_TRUE(QDir().mkpath(kScreenshotDirectory));
  EXPECT_TRUE(window->grab().save(kScreenshotDirectory + QLatin1Char('/') + name));
}

class MainWindowQtTest : public ::testing::Test {
 protected:
  // This body runs before SetUp, so the call is made before form.run builds the window; Qt allows
  // no widget without an application object.
  MainWindowQtTest() { test::qtApplication(); }

  void SetUp() override {
    form.setActivityIndicator(&kit);  // as the program does
    // A fatal failure in SetUp keeps the test body from running, so the tests may take a built
    // window for granted.
    std::string error;
    ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) << error;
  }

  QWidget* widget(TextView name) { return kit.widget(form.controlByName(name)); }
  Text logText() { return kit.GetAttribute_EditBoxEx(form.编辑框EX_信息显示); }
  // A package dropped or chosen is read on a job's thread, whose calls into
  // the kit this, the GUI thread, carries out: it waits until the reading has ended.
  bool jobsEnded() { return test::processEventsUntil([&] { return form.jobs().runningJobs() == 0; }); }
  bool dropFileOnto(TextView name, const Text& path) {
    return test::dropOnto(kit.window(), test::centreInWindow(widget(name)), *test::draggedFile(ui::toQString(path))) &&
           jobsEnded();
  }

  // Without the modal loop, run comes back once the window is built, and the tests turn the event
  // loop themselves where they need it.
  ui::QtUiKit kit{ui::QtUiKit::Options{.runModalLoop = false}};
  test::RecordingFileDialog dialog;
  // Declared after the kit and the dialog because it is constructed from both; members are
  // destroyed in reverse, so the form goes before them.
  MainForm form{kit, dialog, test::quietServices()};
};

TEST_F(MainWindowQtTest, EveryMemberIsBoundToTheWidgetOfItsNameInItsInitialState) {
  for (const test::ExpectedControl& expected : test::kExpectedControls) {
    SCOPED_TRACE(test::utf8(Text(expected.name)));
    QWidget* control = widget(expected.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->objectName(), ui::toQString(expected.name));
    EXPECT_EQ(control->isEnabled(), !expected.disabled);
    EXPECT_TRUE(control->isVisible());
    // The window control is left out here because its geometry is checked by itself below, along
    // with the extra height of the status bar.
    if (expected.kind != ui::ControlKind::Window) {
      EXPECT_EQ(control->geometry(), QRect(expected.left, expected.top, expected.width, expected.height));
    }
  }
  EXPECT_EQ(kit.window()->windowTitle(), QStringLiteral("Pendrok"));
  EXPECT_EQ(widget(u"窗口EX_1")->geometry(), QRect(0, 0, 1296, 650));
  // The real window is taller than the design by the status bar: the design keeps its full 650
  // units and the bar's height is added to them.
  EXPECT_EQ(kit.window()->size(), QSize(1296, 650 + ui::ActivityStatusBar::kHeight));
}

TEST_F(MainWindowQtTest, TheInitialWindowLooksRight) {
  QPixmap shot = kit.window()->grab();
  // The size is compared in device-independent units, so it holds on a scaled screen too: at a
  // ratio of 2 the picture is 2592 pixels wide and still counts as 1296.
  EXPECT_EQ(shot.deviceIndependentSize().toSize(), QSize(1296, 650 + ui::ActivityStatusBar::kHeight));
  saveScreenshot(kit.window(), QStringLiteral("window-initial.png"));
}

// The room a line edit gives its text: inside its frame, less its text margins
// and the two pixels QLineEdit keeps clear on either side.
int textRoomOf(QLineEdit* edit) {
  QStyleOptionFrame panel;
  panel.initFrom(edit);
  panel.rect = edit->contentsRect();
  panel.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, edit) : 0;
  QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &panel, edit);
  room = room.marginsRemoved(edit->textMargins());
  constexpr int kLineEditSideMargin = 2;
  return room.width() - 2 * kLineEditSideMargin;
}

TEST_F(MainWindowQtTest, EveryBoxShowsTheSampleClientsValueWhole) {
  for (const test::BoxValue& sample : test::kSampleBoxValues) {
    const QString value = ui::toQString(platform::decodeUtf8(sample.value));
    SCOPED_TRACE(test::utf8(Text(sample.box)));
    kit.SetAttribute_EditBoxEx(form.controlByName(sample.box), ui::toText(value));
    auto* box = qobject_cast<QLineEdit*>(widget(sample.box));
    ASSERT_NE(box, nullptr);
    EXPECT_LE(box->fontMetrics().horizontalAdvance(value), textRoomOf(box)) << sample.value;
  }
  saveScreenshot(kit.window(), QStringLiteral("window-sample-values.png"));
}

TEST_F(MainWindowQtTest, AValueWiderThanItsBoxShowsItsEnd) {
  const QString path = ui::toQString(Text(test::kLongVideoPath));
  kit.SetAttribute_EditBoxEx(form.编辑框EX_背景视频, ui::toText(path));
  auto* box = qobject_cast<QLineEdit*>(widget(u"编辑框EX_背景视频"));
  ASSERT_GT(box->fontMetrics().horizontalAdvance(path), textRoomOf(box)) << "the path must be wider than its box";
  EXPECT_EQ(box->text(), path);
  EXPECT_EQ(box->cursorPosition(), path.size());
  box->grab();  // lays the text out as it is drawn
  const QRect end = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_GT(end.left(), box->width() / 2) << "the box shows the path's start, not its file name";
  EXPECT_LE(end.right(), box->width());
  saveScreenshot(kit.window(), QStringLiteral("window-long-video-path.png"));
}

TEST_F(MainWindowQtTest, TheBatchsGroupStartsLevelWithTheStages) {
  const QRect batch = widget(u"分组框EX_批量")->geometry();
  EXPECT_EQ(batch.top(), widget(u"分组框EX_反编译")->geometry().top());
  EXPECT_EQ(batch.bottom(), widget(u"分组框EX_编译签名")->geometry().bottom());
}

// The texts of the modal file dialog's visible buttons and labels; saves its
// picture and closes it.
struct DialogTexts {
  QStringList buttons, labels;
  bool seen = false;
};

void readAndCloseNextDialog(DialogTexts& texts, const QString& screenshot) {
  QTimer::singleShot(0, [&texts, screenshot] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!shown) return;
    texts.seen = true;
    for (QPushButton* button : shown->findChildren<QPushButton*>()) {
      if (button->isVisible()) texts.buttons << button->text();
    }
    for (QLabel* label : shown->findChildren<QLabel*>()) {
      if (label->isVisible() && !label->text().isEmpty()) texts.labels << label->text();
    }
    saveScreenshot(shown, screenshot);
    shown->reject();
  });
}

TEST_F(MainWindowQtTest, QtsFileDialogsSpeakChineseOnceItsChineseTextsAreInstalled) {
  QTranslator* chinese = ui::installQtChineseTexts();
  ASSERT_NE(chinese, nullptr) << ui::kQtChineseCatalogue << ".qm is not installed";
  test::TempDir directory;
  ui::QtFileDialog files(kit);

  DialogTexts open;
  readAndCloseNextDialog(open, QStringLiteral("file-dialog-open.png"));
  EXPECT_EQ(files.pickFile(u"选择apk", u"", {{u"apk文件(*.apk)", u"*.apk"}}, directory.text(), u"apk"), u"");
  DialogTexts folder;
  readAndCloseNextDialog(folder, QStringLiteral("file-dialog-folder.png"));
  EXPECT_EQ(files.pickFolder(u"选择输出目录"), u"");

  QCoreApplication::removeTranslator(chinese);
  delete chinese;

  ASSERT_TRUE(open.seen && folder.seen);
  EXPECT_TRUE(open.buttons.contains(QStringLiteral("打开"))) << open.buttons.join(u'|').toStdString();
  EXPECT_TRUE(open.buttons.contains(QStringLiteral("取消"))) << open.buttons.join(u'|').toStdString();
  EXPECT_TRUE(open.labels.contains(QStringLiteral("查找范围："))) << open.labels.join(u'|').toStdString();
  EXPECT_TRUE(open.labels.contains(QStringLiteral("文件类型："))) << open.labels.join(u'|').toStdString();
  EXPECT_TRUE(folder.buttons.contains(QStringLiteral("选择(&C)"))) << folder.buttons.join(u'|').toStdString();
  for (const QStringList* texts : {&open.buttons, &open.labels, &folder.buttons, &folder.labels}) {
    for (const QString& text : *texts) {
      EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("^&?[A-Za-z][a-z ]+"))))
          << "an English text: " << text.toStdString();
    }
  }
}

TEST_F(MainWindowQtTest, ACutCellOfTheBatchListShowsItsWholeTextAsATip) {
  const QString path = QStringLiteral("/home/operator/出包/2027-01 新区开服/第一批/北区-official-release.apk");
  kit.SetRowCount_ListEx(form.列表EX_批量, 2);
  kit.SetRow_ListEx(form.列表EX_批量, 0, {u"北区", u"完成", u"6.2", ui::toText(path)});
  kit.SetRow_ListEx(form.列表EX_批量, 1, {u"坏图标", u"失败（修改）", u"0.3", u"/home/operator/出包/logs/坏图标.log"});
  auto* list = qobject_cast<QTreeWidget*>(widget(u"列表EX_批量"));
  ASSERT_NE(list, nullptr);
  kit.window()->grab();  // lays the columns out

  // The tip a pointer resting on the cell gets, empty when none shows.
  auto tipAt = [&](int row, int column) {
    QToolTip::hideText();  // a tip goes a moment later
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) return QStringLiteral("a tip stays");
    const QRect cell = list->visualItemRect(list->topLevelItem(row)).intersected(
        QRect(list->header()->sectionViewportPosition(column), 0, list->header()->sectionSize(column),
              list->viewport()->height()));
    QHelpEvent event(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  const QFontMetrics metrics = list->fontMetrics();
  ASSERT_GT(metrics.horizontalAdvance(path), list->header()->sectionSize(3)) << "the path must be cut";
  EXPECT_EQ(tipAt(0, 3), path);
  EXPECT_EQ(tipAt(1, 1), QString()) << "a cell shown whole needs no tip";
  EXPECT_EQ(tipAt(0, 0), QString());

  // The window with the tip over it, as the operator sees it.
  ASSERT_EQ(tipAt(0, 3), path);
  QPixmap shot = kit.window()->grab();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->inherits("QTipLabel") && top->isVisible()) {
      QPainter painter(&shot);
      painter.drawPixmap(kit.window()->mapFromGlobal(top->pos()), top->grab());
    }
  }
  ASSERT_TRUE(QDir().mkpath(kScreenshotDirectory));
  EXPECT_TRUE(shot.save(kScreenshotDirectory + QStringLiteral("/window-batch-tip.png")));
  QToolTip::hideText();
}

TEST_F(MainWindowQtTest, ChoosingAnApkThroughTheButtonFillsThePathAndEnablesUnpack) {
  Text chosen = test::u("/home/operator/游戏/client.apk");
  dialog.answer(chosen);
  qobject_cast<QPushButton*>(widget(u"按钮EX_apk选择"))->click();
  ASSERT_TRUE(jobsEnded());
  ASSERT_EQ(dialog.questions.size(), 1u);
  EXPECT_EQ(dialog.questions[0].title, u"选择apk");
  EXPECT_EQ(qobject_cast<QLineEdit*>(widget(u"编辑框EX_APK路径"))->text(), ui::toQString(chosen));
  EXPECT_TRUE(widget(u"按钮EX_反编译")->isEnabled());
  EXPECT_EQ(form.projectDirectory(), test::u("/home/operator/游戏/client"));
  EXPECT_EQ(form.apkFileName(), u"client.apk");

  saveScreenshot(kit.window(), QStringLiteral("window-apk-chosen.png"));
}

// ---- files dragged from a file manager ------------------------------------------

TEST_F(MainWindowQtTest, APackageDroppedAnywhereIsTakenAsIfChosen) {
  test::TempDir games;
  test::writeRaw(games.path() / "client.apk", "apk");
  const Text package = games.file("client.apk");
  // The log box has no path of its own to fill, so the path turning up in the package's edit box
  // shows that the kind of file decides, not the place of the drop.
  ASSERT_TRUE(dropFileOnto(u"编辑框EX_信息显示", package));
  EXPECT_EQ(qobject_cast<QLineEdit*>(widget(u"编辑框EX_APK路径"))->text(), ui::toQString(package));
  EXPECT_TRUE(widget(u"按钮EX_反编译")->isEnabled());
  EXPECT_EQ(form.apkFileName(), u"client.apk");
}

TEST_F(MainWindowQtTest, PicturesDroppedOntoTheirBoxesAreShownAndTaken) {
  test::TempDir pictures;
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(QString::fromStdString((pictures.path() / "picture.png").string())));
  const Text picture = pictures.file("picture.png");

  // Each box is paired with the form's getter for its source path, so one loop checks both. The
  // call below needs the parentheses around form.*sourcePath, as a call binds tighter than the
  // member pointer.
  const std::pair<const char16_t*, Text (MainForm::*)() const> boxes[] = {
      {u"图片框EX_图标", &MainForm::iconSourcePath}, {u"图片框EX_背景", &MainForm::backgroundSourcePath}};
  for (const auto& [box, sourcePath] : boxes) {
    SCOPED_TRACE(test::utf8(box));
    ASSERT_TRUE(dropFileOnto(box, picture));
    EXPECT_EQ((form.*sourcePath)(), picture);
    EXPECT_FALSE(qobject_cast<QLabel*>(widget(box))->pixmap().isNull());
  }
}

TEST_F(MainWindowQtTest, AVideoDroppedOntoItsBoxIsTakenAndAnythingElseIsLeftAlone) {
  test::TempDir media;
  test::writeRaw(media.path() / "login.mp4", "video");
  const Text video = media.file("login.mp4");
  // A true result says only that the drop was carried out; whether the form made use of the file
  // shows in the checks that follow.
  ASSERT_TRUE(dropFileOnto(u"图片框EX_图标", video));  // not a picture: ignored
  EXPECT_TRUE(qobject_cast<QLabel*>(widget(u"图片框EX_图标"))->pixmap().isNull());
  EXPECT_EQ(form.videoSourcePath(), u"");

  ASSERT_TRUE(dropFileOnto(u"编辑框EX_背景视频", video));
  EXPECT_EQ(form.videoSourcePath(), video);
  EXPECT_EQ(qobject_cast<QLineEdit*>(widget(u"编辑框EX_背景视频"))->text(), ui::toQString(video));
  // Neither the ignored drop nor the accepted one writes to the log.
  EXPECT_EQ(logText(), u"");
}

// ---- a job in the window --------------------------------------------------------

// A java that answers a version probe at once and otherwise writes a few lines
// of progress over `seconds`, as a packaging run does.
void writeSlowJava(const std::filesystem::path& directory, int seconds) {
  // The loop picks out the argument after -o: for "b tree -o new.apk", previous is -o when
  // argument is new.apk, so out becomes new.apk. Without -o nothing is written, and the final exit
  // 0 still reports success.
  test::writeScript(directory / "java",
                    "case \"$*\" in *--version*) echo 2.9.3; exit 0;; esac\n"
                    "echo 'I: Building resources...'\n"
                    "sleep " + std::to_string(seconds) + "\n"
                    "echo 'I: Building apk file...'\n"
                    // The package it was asked for, as apktool writes it.
                    "out=; previous=; for argument in \"$@\"; do [ \"$previous\" = -o ] && out=$argument; previous=$argument; done\n"
                    "[ -n \"$out\" ] && mkdir -p \"$(dirname \"$out\")\" && echo apk > \"$out\"\n"
                    "exit 0\n");
}

// The stand-in java goes before the search path while the object lives.
class SlowJavaOnTheSearchPath {
 public:
  explicit SlowJavaOnTheSearchPath(int seconds) { writeSlowJava(standIns_.path(), seconds); }

 private:
  test::TempDir standIns_;
  test::ScopedVariable path_{"PATH", standIns_.path().string() + ":" + std::getenv("PATH")};
};

TEST_F(MainWindowQtTest, TheStatusBarShowsTheRunningJobAndItsSecondsUntilItEnds) {
  SlowJavaOnTheSearchPath java(3);
  test::TempDir games;
  test::writeRaw(games.path() / "client.apk", "apk");
  std::filesystem::create_directories(games.path() / "client");  // its project, which the repack takes
  ASSERT_TRUE(dropFileOnto(u"编辑框EX_信息显示", games.file("client.apk")));
  ui::ActivityStatusBar* bar = kit.statusBar();

  qobject_cast<QPushButton*>(widget(u"按钮EX_编译"))->click();
  EXPECT_TRUE(bar->isBusy());
  EXPECT_TRUE(bar->busyBar()->isVisible());
  EXPECT_EQ(bar->message(), QStringLiteral("正在编译……"));
  EXPECT_FALSE(widget(u"按钮EX_编译")->isEnabled());
  ASSERT_TRUE(test::processEventsUntil([&] {
    return logText().find(u"Building resources") != Text::npos &&
           bar->elapsedText() == QStringLiteral("已用时 1 秒");
  }));
  EXPECT_TRUE(bar->isBusy());
  saveScreenshot(kit.window(), QStringLiteral("window-during-job.png"));

  ASSERT_TRUE(test::processEventsUntil([&] { return form.jobs().runningJobs() == 0; }));
  EXPECT_FALSE(bar->isBusy());
  EXPECT_FALSE(bar->busyBar()->isVisible());
  EXPECT_TRUE(bar->message().startsWith(QStringLiteral("编译已结束，用时 "))) << bar->message().toStdString();
  EXPECT_TRUE(widget(u"按钮EX_编译")->isEnabled());
  EXPECT_NE(logText().find(u"==========完成=========="), Text::npos);
  saveScreenshot(kit.window(), QStringLiteral("window-after-job.png"));
}

// Before any package is chosen the repack has no project: it says so, and
// no apktool starts.
TEST_F(MainWindowQtTest, TheRepackWithoutAProjectSaysSoAndStartsNothing) {
  qobject_cast<QPushButton*>(widget(u"按钮EX_编译"))->click();
  ASSERT_TRUE(test::processEventsUntil([&] { return form.jobs().runningJobs() == 0 && !kit.statusBar()->isBusy(); }));
  // The log panel shows a line end as one character.
  EXPECT_EQ(logText(), u"\n编译失败，还没有项目：请先选择apk文件并反编译\n");
  EXPECT_TRUE(kit.statusBar()->message().startsWith(QStringLiteral("编译失败"))) << kit.statusBar()->message().toStdString();
  EXPECT_TRUE(widget(u"按钮EX_编译")->isEnabled());
  saveScreenshot(kit.window(), QStringLiteral("window-no-project.png"));
}

// The signing job makes the keystore in the process, on its own thread: no
// keytool runs (a stand-in would say so), and the window's log shows the
// keystore step's two lines.
TEST(MainWindowQtKeystore, TheSigningMakesTheKeystoreInTheProcessWithoutKeytool) {
  test::qtApplication();
  test::TempDir standIns;
  test::TempDir program;
  const std::filesystem::path started = standIns.path() / "keytool-started";
  test::writeScript(standIns.path() / "keytool", "touch '" + started.string() + "'\nexit 1\n");
  test::ScopedVariable path{"PATH", standIns.path().string() + ":" + std::getenv("PATH")};
  ui::QtUiKit kit{ui::QtUiKit::Options{.runModalLoop = false}};
  test::RecordingFileDialog dialog;
  MainForm form{kit, dialog, FormServices{[&] { return program.text() + u"/"; }, [](const Text&) {}, u"password"}};
  form.setActivityIndicator(&kit);
  std::string error;
  ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) << error;

  // The package whose build the signing takes once keytool is done (no zip:
  // the signing fails with a line, and no box waits for an answer).
  test::writeRaw(program.path() / "client" / "dist" / "client.apk", "apk");
  dialog.answer(program.text() + u"/client.apk");
  qobject_cast<QPushButton*>(kit.widget(form.controlByName(u"按钮EX_apk选择")))->click();
  ASSERT_TRUE(test::processEventsUntil([&] { return form.jobs().runningJobs() == 0; }));  // the package's reading
  qobject_cast<QPushButton*>(kit.widget(form.controlByName(u"按钮EX_签名")))->click();
  ASSERT_TRUE(test::processEventsUntil([&] { return form.jobs().runningJobs() == 0; }));
  EXPECT_FALSE(std::filesystem::exists(started)) << "keytool ran";
  EXPECT_TRUE(std::filesystem::is_regular_file(program.path() / "tavo.keystore"));
  const Text log = kit.GetAttribute_EditBoxEx(form.编辑框EX_信息显示);
  EXPECT_NE(log.find(u"检测本机签名文件是否存在……"), Text::npos) << test::utf8(log);
  EXPECT_NE(log.find(u"本机签名文件不存在，重新生成中……"), Text::npos) << test::utf8(log);
  EXPECT_EQ(log.find(u"生成签名秘钥失败"), Text::npos);
}

// A java that hangs on a repack without a word: it writes a partial package
// where it was asked to, starts a child of its own (`sleep`), and waits on it.
// Its own and its child's process ids go to `pids`, one a line.
class HungJavaOnTheSearchPath {
 public:
  HungJavaOnTheSearchPath() {
    // The ids are written under another name and then moved into place, so a reader sees no file
    // or both ids, never half a line. The final wait keeps the shell alive as long as its child
    // sleeps.
    test::writeScript(standIns_.path() / "java",
                      "case \"$*\" in *--version*) echo 2.9.3; exit 0;; esac\n"
                      "out=; previous=; for argument in \"$@\"; do [ \"$previous\" = -o ] && out=$argument; previous=$argument; done\n"
                      "[ -n \"$out\" ] && mkdir -p \"$(dirname \"$out\")\" && echo partial > \"$out\"\n"
                      "sleep 600 &\n"
                      "echo $$ $! > '" + pids().string() + ".new' && mv '" + pids().string() + ".new' '" + pids().string() + "'\n"
                      "wait\n");
  }
  std::filesystem::path pids() const { return standIns_.path() / "pids"; }
  // The ids of the hung java and its child, once it hangs.
  std::vector<pid_t> hungProcesses() const {
    // Until the script has written its ids the file cannot be opened, the first read fails and the
    // list is empty, so callers can poll for a size of two.
    std::vector<pid_t> ids;
    std::ifstream in(pids());
    for (pid_t id = 0; in >> id;) ids.push_back(id);
    return ids;
  }

 private:
  test::TempDir standIns_;
  test::ScopedVariable path_{"PATH", standIns_.path().string() + ":" + std::getenv("PATH")};
};

// The two ways the window offers to cancel the running job: the status bar's
// button and the Escape key, each through Qt's own events.
enum class CancelWay { StatusBarButton, EscapeKey };

class MainWindowQtCancelTest : public MainWindowQtTest, public ::testing::WithParamInterface<CancelWay> {};

TEST_P(MainWindowQtCancelTest, CancellingARepackEndsItsToolsAndKeepsTheEarlierPackage) {
  HungJavaOnTheSearchPath java;
  test::TempDir games;
  test::writeRaw(games.path() / "client.apk", "apk");
  // This is the place under the project directory of games/client.apk where a repack would leave
  // its result, so a careless cancel would overwrite it.
  const std::filesystem::path earlier = games.path() / "client" / "dist" / "client.apk";
  test::writeRaw(earlier, "the earlier package");
  ASSERT_TRUE(dropFileOnto(u"编辑框EX_信息显示", games.file("client.apk")));
  ui::ActivityStatusBar* bar = kit.statusBar();
  EXPECT_FALSE(bar->cancelButton()->isVisible()) << "nothing to cancel yet";

  qobject_cast<QPushButton*>(widget(u"按钮EX_编译"))->click();
  // Two ids mean that the java and its child both run and the partial package is already written;
  // cancelling sooner would leave less to clean up and prove less.
  ASSERT_TRUE(test::processEventsUntil([&] { return java.hungProcesses().size() == 2; }, 30s));
  EXPECT_TRUE(bar->cancelButton()->isVisible());
  EXPECT_EQ(bar->cancelButton()->text(), QStringLiteral("取消"));

  if (GetParam() == CancelWay::StatusBarButton) {
    QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
  } else {
    // Whichever control has the focus: the key is the window's.
    widget(u"编辑框EX_热更ip")->setFocus();
    QTest::keyClick(widget(u"编辑框EX_热更ip"), Qt::Key_Escape);
  }
  ASSERT_TRUE(test::processEventsUntil([&] { return form.jobs().runningJobs() == 0; }, 30s));

  EXPECT_EQ(bar->message(), QStringLiteral("编译已取消"));
  EXPECT_FALSE(bar->isBusy());
  EXPECT_FALSE(bar->cancelButton()->isVisible());
  // The log panel shows a line end as one character.
  EXPECT_TRUE(logText().ends_with(u"\n已取消，apktool已结束\n\n编译已取消\n")) << test::utf8(logText());
  // A finished job logs a line with this word, so its absence shows that the cancelled job is not
  // reported as complete.
  EXPECT_EQ(logText().find(u"完成"), Text::npos);
  // Both ids are checked, since ending only the shell would leave its sleep running for ten
  // minutes.
  for (pid_t id : java.hungProcesses()) EXPECT_TRUE(test::processEnds(id)) << "process " << id << " was left running";
  EXPECT_EQ(test::readRaw(earlier), "the earlier package");
  // The directory must hold one entry, the earlier package; a leftover partial file would make it
  // two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(earlier.parent_path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no partial package beside it";
  EXPECT_TRUE(widget(u"按钮EX_编译")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Ways, MainWindowQtCancelTest,
                         ::testing::Values(CancelWay::StatusBarButton, CancelWay::EscapeKey),
                         [](const ::testing::TestParamInfo<CancelWay>& info) {
                           // Names the cases by their way of cancelling, where the default would
                           // be the numbers 0 and 1.
                           return info.param == CancelWay::StatusBarButton ? "StatusBarButton" : "EscapeKey";
                         });

TEST_F(MainWindowQtTest, EscapeWithoutARunningJobChangesNothing) {
  QTest::keyClick(widget(u"编辑框EX_热更ip"), Qt::Key_Escape);
  EXPECT_EQ(kit.statusBar()->message(), QStringLiteral("就绪"));
  EXPECT_EQ(logText(), u"");
  // Escape must not close the window when there is no job to cancel.
  EXPECT_TRUE(kit.window()->isVisible());
}

TEST_F(MainWindowQtTest, ClosingTheWindowWhileAJobRunsNeverHangs) {
  SlowJavaOnTheSearchPath java(1);
  test::TempDir games;
  test::writeRaw(games.path() / "client.apk", "apk");
  std::filesystem::create_directories(games.path() / "client");
  ASSERT_TRUE(dropFileOnto(u"编辑框EX_信息显示", games.file("client.apk")));
  qobject_cast<QPushButton*>(widget(u"按钮EX_编译"))->click();
  ASSERT_TRUE(test::processEventsUntil([&] { return logText().find(u"Building resources") != Text::npos; }));
  kit.window()->close();
  // The job's last appends, its controls and its end of the activity now
  // return at once: it ends without the GUI thread.
  auto idle = std::async(std::launch::async, [&] { form.jobs().waitUntilIdle(); });
  if (idle.wait_for(30s) != std::future_status::ready) {
    std::fprintf(stderr, "a job is stuck after its window closed; ending the test binary\n");
    std::abort();
  }
  EXPECT_FALSE(kit.statusBar()->isBusy());
}

// ---- the tools check at start-up ---------------------------------------------------

TEST(MainWindowToolsCheck, AStartWithoutJavaOnTheSearchPathSaysSoInTheLog) {
  test::qtApplication();
  test::TempDir searchPath;
  test::TempDir programDirectory;
  test::writeIdleProgram(searchPath.path() / "keytool");
  test::writeRaw(programDirectory.path() / "apktool.jar", "jar");
  test::writeRaw(programDirectory.path() / "apksigner.jar", "jar");
  test::ScopedVariable path("PATH", searchPath.path().string());

  ui::QtUiKit kit{ui::QtUiKit::Options{.runModalLoop = false}};
  test::RecordingFileDialog dialog;
  FormServices services{[&] { return programDirectory.text() + u"/"; }, [](const Text&) {}, u"password"};
  services.checkToolsAtStart = true;
  MainForm form(kit, dialog, std::move(services));
  ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData())));
  auto* log = qobject_cast<QPlainTextEdit*>(kit.widget(form.编辑框EX_信息显示));
  EXPECT_EQ(log->toPlainText(),
            QStringLiteral("\n未找到 java：反编译、apktool 的编译和代码中的两项设置（SDK域名、注册地址）需要它；"
                           "选择、改、直接生成、签名和不经 apktool 的批量不需要。请安装 Java 运行环境（如 default-jre）\n"));
}

}  // namespace
}  // namespace pendrok
