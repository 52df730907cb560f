// The window's 批量 on the sample client with the real tools: a package per
// good change file, verified; a row per variant that names the step a failed
// one stopped at; the log panel and the rows telling the same; nothing left
// half-written; a double-click opens a package's folder or a log. And a
// cancel in the middle, through the Qt window's own 取消 and Escape: the
// running variants' tools end with their children, no partial package stays,
// and every row says cancelled.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/MainForm.h"
#include "platform/Process.h"
#include "tests/app/ToolStandIns.h"
#include "tests/fixtures/SampleClient.h"
#include "tests/road/QueuedFileDialog.h"
#include "tests/road/RoadForm.h"
#include "tests/road/RoadServices.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpoiledPackage.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/QtTestApplication.h"
#include "ui/qt/ActivityStatusBar.h"
#include "ui/qt/QtText.h"
#include "ui/qt/QtUiKit.h"
#include "workspace/KeptJobLog.h"
#include "workspace/ProjectJobs.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// apksigner's own verification of a package.
void expectVerified(const ProgramDirectory& programDirectory, const fs::path& package) {
  platform::ProcessSpec verify;
  verify.program = u"java";
  verify.arguments = {u"-jar", test::textPath(programDirectory.apksigner()), u"verify", test::textPath(package)};
  // Java decodes its arguments by the locale, so a UTF-8 one keeps a path with other than ASCII
  // characters whole.
  verify.extraEnvironment = {{u"LC_ALL", u"C.UTF-8"}};
  std::string output;
  const platform::ProcessOutcome outcome =
      platform::runProcess(verify, [&output](BytesView chunk) { output.append(chunk); });
  // A failed ASSERT leaves only this helper; the test that called it goes on with its next
  // package.
  ASSERT_TRUE(outcome.ran);
  EXPECT_EQ(outcome.exitCode, 0) << package << ": " << output;
}

// Three change files: one that changes only assets (no apktool), one that
// changes the name and package (apktool's road), one whose icon is missing.
struct ChangeFiles {
  explicit ChangeFiles(const fs::path& directory) : directory(directory) {
    fs::create_directories(directory);
    test::writeRaw(directory / "north.ini", "[rebrand]\nhotUpdateIp = 10.1.0.1\nport = 9001\nversion = 2.0.1\n");
    test::writeRaw(directory / "south.ini", "[rebrand]\nappName = 南区\npackageName = com.example.south\n");
    test::writeRaw(directory / "broken.ini",
                   "[rebrand]\nappName = 坏图标\npackageName = com.example.broken\nicon = no picture.png\n");
    // Not part of all(), but present for a test that takes the folder as a whole.
    test::writeRaw(directory / "notes.txt", "not a change file");
  }
  // Given in the order of the names, not of their creation; the row numbers used in the test below
  // rest on it: broken 0, north 1, south 2.
  std::vector<Text> all() const { return {file("broken.ini"), file("north.ini"), file("south.ini")}; }
  Text file(const char* name) const { return test::textPath(directory / name); }

  fs::path directory;
};

// The members are built in the order of their declaration, so `work` must stand before the paths
// made from it. Nothing here creates `output`, and a test relies on that to see that a refused
// batch wrote nothing.
class BatchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk); }

  // The rows of the batch's list, by variant name.
  std::map<std::string, std::vector<std::string>> rows() {
    // Keyed by the first cell. Two rows of one variant would fall together here, so a check of the
    // map's size also notices a doubled row.
    std::map<std::string, std::vector<std::string>> byName;
    for (const std::vector<Text>& row : road.kit().rows(u"列表EX_批量")) {
      std::vector<std::string> cells;
      for (const Text& cell : row) cells.push_back(test::utf8(cell));
      byName[cells.at(0)] = cells;
    }
    return byName;
  }

  ProgramDirectory programDirectory;
  RoadForm road{programDirectory};
  test::TempDir work;
  const fs::path apk = work.path() / "client.apk";
  const fs::path output = work.path() / "out";
  ChangeFiles changes{work.path() / "changes"};
};

// Follows one batch through the form: the rows, the packages, the files left behind, the log panel
// and the double-clicks are all compared with the same three results. One failed variant must not
// keep the other two from finishing.
TEST_F(BatchWindowTest, ThreeChangeFilesOneBrokenGiveTwoVerifiedPackagesAndARowThatNamesTheFailedStep) {
  road.pickApk(test::textPath(apk));
  road.form().setBatchChangeFiles(changes.all());
  road.type(u"编辑框EX_批量输出", test::textPath(output));
  road.type(u"编辑框EX_批量同时", u"2");
  // Taken before the start, so that logSince gives only what this batch wrote.
  const std::size_t mark = road.logMark();
  ASSERT_TRUE(road.press(u"按钮EX_批量开始"));
  // The rows and files are final only after the jobs have ended, so nothing is read before this.
  road.waitForJobs();
  EXPECT_EQ(road.kit().lastActivitySucceeded(), false) << "one variant failed";

  const auto shown = rows();
  ASSERT_EQ(shown.size(), 3u);
  for (const char* name : {"north", "south"}) {
    const std::vector<std::string>& row = shown.at(name);
    EXPECT_EQ(row[1], "完成") << name;
    EXPECT_EQ(row[3], (output / (std::string(name) + ".apk")).string()) << name;
    EXPECT_FALSE(row[2].empty());
    expectVerified(programDirectory, output / (std::string(name) + ".apk"));
  }
  const std::vector<std::string>& broken = shown.at("broken");
  // The missing icon is met while the changes are made, so the row names that step and not the
  // build. Its last cell leads to the log, where a finished variant has its package.
  EXPECT_EQ(broken[1], "失败（修改）");
  EXPECT_EQ(broken[3], (output / "logs" / "broken.log").string());

  {
    SCOPED_TRACE("nothing half-written");
    EXPECT_EQ(test::packagesIn(output), (std::set<std::string>{"north.apk", "south.apk"}));
    EXPECT_EQ(test::filesEndingIn(output, ".part"), std::vector<std::string>{});
    EXPECT_EQ(test::filesEndingIn(output, ".aligned"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(output / "work" / "client")) << "the unpacked client goes";
    EXPECT_TRUE(fs::is_directory(output / "work" / "variants" / "broken")) << "the failed variant's tree stays";
    EXPECT_FALSE(fs::exists(output / "work" / "variants" / "north"));
  }

  {
    SCOPED_TRACE("the log panel tells what the rows show");
    const std::string log = test::utf8(road.logSince(mark));
    EXPECT_NE(log.find("批量：3 个变体，输出到 " + output.string()), std::string::npos) << log;
    EXPECT_NE(log.find("变体 north 完成：" + (output / "north.apk").string()), std::string::npos) << log;
    EXPECT_NE(log.find("变体 south 完成：" + (output / "south.apk").string()), std::string::npos) << log;
    EXPECT_NE(log.find("变体 broken 失败（修改），日志：" + (output / "logs" / "broken.log").string()),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("批量结束：成功 2 个，共 3 个"), std::string::npos) << log;
    // The panel names only the step; the cause stands in the variant's own log.
    EXPECT_NE(test::readRaw(output / "logs" / "broken.log").find("修改图标失败"), std::string::npos);
  }

  {
    SCOPED_TRACE("a double-click opens the package's folder, or the log");
    ASSERT_TRUE(road.kit().activateRow(u"列表EX_批量", 1));  // north: the rows are in the names' order
    ASSERT_TRUE(road.kit().activateRow(u"列表EX_批量", 0));  // broken
    // The whole list is compared, so the order counts and each double-click may open one thing
    // only: the folder for north, the log file for broken.
    EXPECT_EQ(road.shellOpened(),
              (std::vector<Text>{test::textPath(output), test::textPath(output / "logs" / "broken.log")}));
  }
  EXPECT_TRUE(road.kit().isEnabled(u"按钮EX_批量开始"));
}

TEST_F(BatchWindowTest, AFolderOfChangeFilesTakesItsIniFilesAndAWrongOneStopsTheBatchBeforeAnyWork) {
  road.pickApk(test::textPath(apk));
  road.form().setBatchChangeFiles(changes.all());
  EXPECT_EQ(road.box(u"编辑框EX_批量变体"), u"3 个：broken.ini、north.ini、south.ini");

  // The folder now holds four .ini files and notes.txt. Three of the four were good enough for the
  // box above, so the unknown key in this one is what stops the batch.
  test::writeRaw(changes.directory / "wrong.ini", "[rebrand]\nnotASetting = 1\n");
  road.form().setBatchChangeFiles(changeFilesIn(test::textPath(changes.directory)));
  road.type(u"编辑框EX_批量输出", test::textPath(output));
  const std::size_t mark = road.logMark();
  ASSERT_TRUE(road.press(u"按钮EX_批量开始"));
  road.waitForJobs();
  const std::string log = test::utf8(road.logSince(mark));
  EXPECT_NE(log.find("批量未开始："), std::string::npos) << log;
  EXPECT_NE(log.find("notASetting"), std::string::npos) << log;
  // The folder did not exist before the start, so its absence shows that the change files are
  // checked before the first file is written.
  EXPECT_FALSE(fs::exists(output));
  EXPECT_TRUE(road.kit().rows(u"列表EX_批量").empty());
}

// ---- a cancel while the variants' work runs in the process -------------------

// Variants that run no tool (the keystore is there, every variant goes into
// the package in place): 取消 while the first one signs ends it there, its
// package stays out of the output folder, and no other variant starts.
TEST_F(BatchWindowTest, ACancelWhileAVariantSignsInTheProcessKeepsItsPackageOutAndTheRowsSayCancelled) {
  {
    CommandRunner runner;
    KeptJobLog log;
    ASSERT_TRUE(ensureKeystore(JobContext{runner, log, programDirectory.text()},
                               SigningKey::own(programDirectory.text(), kKeystorePassword)));
  }
  const fs::path files = work.path() / "in-place";
  fs::create_directories(files);
  for (const char* name : {"east", "north", "west"}) {
    test::writeRaw(files / (std::string(name) + ".ini"),
                   "[rebrand]\nappName = " + std::string(name) + "\npackageName = com.example." + name + "\n");
  }
  road.kit().setRowObserver([this](ui::Handle, std::size_t row, const std::vector<Text>& cells) {
    // On the variant's own thread: the cancel comes before its signing goes on.
    if (row == 0 && cells.size() > 1 && cells[1] == u"正在签名") road.kit().requestCancel();
  });
  road.pickApk(test::textPath(apk));
  road.form().setBatchChangeFiles(changeFilesIn(test::textPath(files)));
  road.type(u"编辑框EX_批量输出", test::textPath(output));
  road.type(u"编辑框EX_批量同时", u"1");
  ASSERT_TRUE(road.press(u"按钮EX_批量开始"));
  road.waitForJobs();
  road.kit().setRowObserver({});

  const auto shown = rows();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown.at("east")[1], "已取消（签名）");
  EXPECT_EQ(shown.at("north")[1], "已取消");
  EXPECT_EQ(shown.at("west")[1], "已取消");
  EXPECT_EQ(test::packagesIn(output), std::set<std::string>{});
  EXPECT_TRUE(road.kit().lastActivityCancelled());
  EXPECT_EQ(test::readRaw(output / "logs" / "east.log").find("开始反编译"), std::string::npos);
}

// A client whose entry name no signature can list: the batch names it and its
// entry, makes nothing and starts no tool.
TEST_F(BatchWindowTest, AClientNoRoadCanUseStopsTheBatchBeforeAnyWork) {
  test::writeRaw(apk, test::withEntryRenamed(test::readRaw(apk), "assets/version.dat", "assets/version\rdat"));
  road.pickApk(test::textPath(apk));
  road.form().setBatchChangeFiles(changes.all());
  road.type(u"编辑框EX_批量输出", test::textPath(output));
  const std::size_t mark = road.logMark();
  ASSERT_TRUE(road.press(u"按钮EX_批量开始"));
  road.waitForJobs();
  EXPECT_EQ(road.kit().lastActivitySucceeded(), false);
  const std::string log = test::utf8(road.logSince(mark));
  EXPECT_NE(log.find("无法使用安装包 " + apk.string() +
                     "：安装包中有条目名含回车、换行或空字符，无法签名，Android 也无法读取：assets/version\\rdat"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("反编译"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(output)) << "the batch made its folders";
  EXPECT_FALSE(fs::exists(programDirectory.keystore())) << "a keystore was made";
  const auto shown = rows();
  EXPECT_EQ(shown.size(), 3u);
  for (const auto& [name, row] : shown) EXPECT_NE(row[1].find("失败"), std::string::npos) << name << ": " << row[1];
}

// ---- a cancel in the middle, through the Qt window ---------------------------

// A java that hangs without a word on apksigner's signing (writing a partial
// package where it was asked to, with a child of its own) and is the real java
// for everything else. Each hung signing leaves its own and its child's ids
// in a file of `hung`.
class HungBuildingJava {
 public:
  HungBuildingJava() {
    const std::optional<Text> java = platform::findProgramInSearchPath(u"java");
    EXPECT_TRUE(java) << "java is not in the search path";
    // Must exist before the first call of hungProcesses, as directory_iterator throws on a missing
    // folder.
    fs::create_directories(hung());
    const std::string hungDirectory = "'" + hung().string() + "'";
    // Hangs on a command line that holds `.jar b `, such as `-jar tool.jar b folder -o out.apk`.
    // The loop takes the argument after -o as the output and writes a few bytes there. The script
    // then starts a sleep and notes two ids, its own ($$) and the child's ($!). They go to a .new
    // file first and are renamed, so that a reader never meets a file with one id. Other command
    // lines reach the real java through exec, which keeps the process id and the exit code.
    test::writeScript(standIns_.path() / "java",
                      "case \"$*\" in *.jar\\ b\\ *)\n"
                      "  out=; previous=\n"
                      "  for a in \"$@\"; do [ \"$previous\" = -o ] && out=$a; previous=$a; done\n"
                      "  [ -n \"$out\" ] && echo partial > \"$out\"\n"
                      "  sleep 600 &\n"
                      "  echo $$ $! > " + hungDirectory + "/$$.new && mv " + hungDirectory + "/$$.new " +
                          hungDirectory + "/$$\n"
                      "  wait\n"
                      "  exit 1;;\n"
                      "esac\n"
                      "exec '" + test::fsPath(java.value_or(u"java")).string() + "' \"$@\"\n");
  }
  fs::path hung() const { return standIns_.path() / "hung"; }
  std::vector<long> hungProcesses() const {
    std::vector<long> ids;
    for (const fs::directory_entry& entry : fs::directory_iterator(hung())) {
      // Still being written; its ids count once it has been renamed.
      if (entry.path().extension() == ".new") continue;
      std::ifstream in(entry.path());
      for (long id = 0; in >> id;) ids.push_back(id);
    }
    return ids;
  }

 private:
  // Must stand before path_, whose value is made from it. On destruction the order turns round, so
  // path_ goes while the directory is still there.
  test::TempDir standIns_;
  test::ScopedVariable path_{"PATH", standIns_.path().string() + ":" + std::getenv("PATH")};
};

enum class CancelWay { StatusBarButton, EscapeKey };

class BatchWindowQtCancelTest : public ::testing::TestWithParam<CancelWay> {
 protected:
  // Qt needs its application object before the first widget. This body runs after the members are
  // built and before SetUp, where the form is run.
  BatchWindowQtCancelTest() { test::qtApplication(); }

  void SetUp() override {
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
    std::string error;
    // A fatal failure in SetUp skips the test body, so the test never works on a form that did not
    // start.
    ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) << error;
  }

  QWidget* widget(TextView name) { return kit.widget(form.controlByName(name)); }
  void saveScreenshot(const char* name) {
    // mkpath also succeeds when the folder is there. Both ways of cancelling save under the same
    // names, so the later run replaces the pictures of the earlier one.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(PENDROK_SCREENSHOT_DIR)));
    EXPECT_TRUE(kit.window()->grab().save(QStringLiteral(PENDROK_SCREENSHOT_DIR) + QLatin1Char('/') + QLatin1String(name)));
  }
  QTreeWidget* list() { return qobject_cast<QTreeWidget*>(widget(u"列表EX_批量")); }
  // topLevelItem gives null for a row that does not exist, so ask only for rows the batch has
  // already listed.
  std::string cell(int row, int column) { return list()->topLevelItem(row)->text(column).toStdString(); }

  // These stand before `form` because it is built from them; they are made first and destroyed
  // after it.
  ProgramDirectory programDirectory;
  ShellRecorder shell;
  ui::QtUiKit kit{ui::QtUiKit::Options{false}};
  road_test::QueuedFileDialog dialog;
  MainForm form{kit, dialog, roadServices(programDirectory, shell)};
  test::TempDir work;
  const fs::path apk = work.path() / "client.apk";
  const fs::path output = work.path() / "out";
};

TEST_P(BatchWindowQtCancelTest, ReachesEveryRunningVariantAndLeavesNoToolAndNoPartialPackage) {
  HungBuildingJava java;
  const fs::path changes = work.path() / "changes";
  fs::create_directories(changes);
  for (const char* name : {"east", "north", "west"}) {
    // A change of the code: apktool assembles the changed code, a build that runs java.
    test::writeRaw(changes / (std::string(name) + ".ini"), "[rebrand]\nsdkDomain = sdk.example.cn\n");
  }
  form.setActivityIndicator(&kit);
  form.takeApk(test::textPath(apk));
  ASSERT_TRUE(test::processEventsUntil([&] { return form.jobs().runningJobs() == 0; }, 120s));  // its settings are read
  form.setBatchChangeFiles(changeFilesIn(test::textPath(changes)));
  form.setBoxText(form.编辑框EX_批量输出, test::textPath(output));
  form.setBoxText(form.编辑框EX_批量同时, u"2");
  qobject_cast<QPushButton*>(widget(u"按钮EX_批量开始"))->click();

  // Two variants build at once, the third waits.
  ASSERT_TRUE(test::processEventsUntil([&] { return java.hungProcesses().size() == 4; }, 120s));
  EXPECT_EQ(cell(0, 1), "正在编译");
  EXPECT_EQ(cell(1, 1), "正在编译");
  EXPECT_EQ(cell(2, 1), "等待");
  EXPECT_FALSE(widget(u"按钮EX_批量开始")->isEnabled());
  if (GetParam() == CancelWay::StatusBarButton) saveScreenshot("window-batch-running.png");

  if (GetParam() == CancelWay::StatusBarButton) {
    QTest::mouseClick(kit.statusBar()->cancelButton(), Qt::LeftButton);
  } else {
    widget(u"列表EX_批量")->setFocus();
    QTest::keyClick(widget(u"列表EX_批量"), Qt::Key_Escape);
  }
  ASSERT_TRUE(test::processEventsUntil([&] { return form.jobs().runningJobs() == 0; }, 30s));

  for (long id : java.hungProcesses()) EXPECT_TRUE(test::processEnds(id)) << "process " << id << " was left running";
  EXPECT_EQ(cell(0, 1), "已取消（编译）");
  EXPECT_EQ(cell(1, 1), "已取消（编译）");
  EXPECT_EQ(cell(2, 1), "已取消");
  EXPECT_EQ(test::filesEndingIn(output, ".part"), std::vector<std::string>{});
  EXPECT_EQ(test::packagesIn(output), std::set<std::string>{});
  EXPECT_EQ(kit.statusBar()->message(), QStringLiteral("批量已取消"));
  EXPECT_TRUE(widget(u"按钮EX_批量开始")->isEnabled());
  // One way's picture: the two run at once and would write one file together.
  if (GetParam() == CancelWay::StatusBarButton) saveScreenshot("window-batch-cancelled.png");
}

INSTANTIATE_TEST_SUITE_P(Ways, BatchWindowQtCancelTest,
                         ::testing::Values(CancelWay::StatusBarButton, CancelWay::EscapeKey),
                         [](const ::testing::TestParamInfo<CancelWay>& info) {
                           // Without this the runs would be named by index, 0 and 1. Names must be
                           // unique within the suite, so a further CancelWay needs its own name
                           // here and its own branch in the test, where whatever is not the button
                           // counts as Escape.
                           return info.param == CancelWay::StatusBarButton ? "StatusBarButton" : "EscapeKey";
                         });

}  // namespace
}  // namespace pendrok::road
