// The window on the sample client as a store delivers it (the split sets of
// tests/fixtures/make_split_set.py), with the real tools: the choice of an
// .xapk fills the form from the set, 直接生成 makes dist/new_<name>.xapk
// (every split verified by apksigner), and with 合并为一个安装包 one
// universal package that apksigner verifies and aapt2 names anew; a package
// of a folder of splits stands for the folder; the box is a set's alone; the
// batch makes a set per variant, or one package with the box ticked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/MainForm.h"
#include "platform/CodePages.h"
#include "platform/Process.h"
#include "road/PackageSettings.h"
#include "tests/fixtures/SampleClient.h"
#include "tests/road/QueuedFileDialog.h"
#include "tests/road/RoadServices.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/QtTestApplication.h"
#include "ui/qt/QtText.h"
#include "ui/qt/QtUiKit.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;
namespace sample = sample_client;

const fs::path kSets = PENDROK_SPLIT_SET_DIR;
constexpr char kNewName[] = "龙腾天下";

QString q(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

struct ToolRun {
  int exitCode = -1;
  std::string output;
};

// One of the machine's own tools (apksigner, aapt2, unzip), by its name.
ToolRun tool(const Text& program, std::vector<Text> arguments) {
  platform::ProcessSpec spec;
  spec.program = platform::findProgramInSearchPath(program).value_or(program);
  spec.arguments = std::move(arguments);
  spec.extraEnvironment = {{u"LC_ALL", u"C.UTF-8"}};
  ToolRun run;
  const platform::ProcessOutcome outcome =
      platform::runProcess(spec, [&run](BytesView chunk) { run.output.append(chunk); });
  if (outcome.ran) run.exitCode = outcome.exitCode;
  return run;
}

void expectVerifies(const fs::path& package) {
  const ToolRun verified = tool(u"apksigner", {u"verify", test::textPath(package)});
  EXPECT_EQ(verified.exitCode, 0) << package << ": " << verified.output;
}

// Every package of a set file, taken out by unzip and verified; their count.
std::size_t expectEverySplitVerifies(const fs::path& set, const fs::path& work) {
  EXPECT_EQ(tool(u"unzip", {u"-q", u"-o", test::textPath(set), u"*.apk", u"-d", test::textPath(work)}).exitCode, 0);
  std::size_t splits = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(work)) {
    if (entry.path().extension() != ".apk") continue;
    expectVerifies(entry.path());
    ++splits;
  }
  return splits;
}

class SplitSetWindowTest : public ::testing::Test {
 protected:
  SplitSetWindowTest() { test::qtApplication(); }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) << error;
    fs::create_directories(sets);
  }
  void TearDown() override { ASSERT_TRUE(jobsEnded()); }

  bool jobsEnded() {
    return test::processEventsUntil([this] { return form.jobs().runningJobs() == 0; }, std::chrono::seconds(180));
  }

  QWidget* widget(TextView name) { return kit.widget(form.controlByName(name)); }
  QLineEdit* box(TextView name) { return qobject_cast<QLineEdit*>(widget(name)); }
  QCheckBox* mergeBox() { return qobject_cast<QCheckBox*>(widget(u"选择框EX_合并")); }
  QString logText() { return qobject_cast<QPlainTextEdit*>(widget(u"编辑框EX_信息显示"))->toPlainText(); }

  void click(TextView button) {
    auto* pushButton = qobject_cast<QPushButton*>(widget(button));
    ASSERT_NE(pushButton, nullptr);
    ASSERT_TRUE(pushButton->isEnabled()) << test::utf8(Text(button));
    QTest::mouseClick(pushButton, Qt::LeftButton);
  }

  void choose(const fs::path& path) {
    dialog.queue(test::textPath(path));
    click(u"按钮EX_apk选择");
    ASSERT_TRUE(jobsEnded());
  }

  void typeInto(TextView name, const QString& text) {
    QLineEdit* edit = box(name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
    ASSERT_EQ(edit->text(), text);
  }

  void saveScreenshot(const char* fileName) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(PENDROK_SCREENSHOT_DIR)));
    EXPECT_TRUE(kit.window()->grab().save(QStringLiteral(PENDROK_SCREENSHOT_DIR "/") + fileName));
  }

  ProgramDirectory programDirectory;
  ShellRecorder shell;
  test::TempDir work;
  const fs::path sets = work.path() / "road sets";

  ui::QtUiKit kit{ui::QtUiKit::Options{.runModalLoop = false}};
  road_test::QueuedFileDialog dialog;
  MainForm form{kit, dialog, roadServices(programDirectory, shell)};
};

TEST_F(SplitSetWindowTest, AnXapkFillsTheFormAndDirectBuildMakesTheSetOrWithTheMergeBoxOnePackage) {
  const fs::path xapk = sets / "client.xapk";
  fs::copy_file(kSets / "client.xapk", xapk);
  EXPECT_FALSE(mergeBox()->isEnabled()) << "no package chosen";
  choose(xapk);
  EXPECT_EQ(box(u"编辑框EX_APK路径")->text(), ui::toQString(test::textPath(xapk)));
  EXPECT_EQ(box(u"编辑框EX_app名称")->text(), q(sample::kAppName));
  EXPECT_EQ(box(u"编辑框EX_包名")->text(), q(sample::kPackageName));
  EXPECT_EQ(box(u"编辑框EX_热更ip")->text(), q(sample::kServer1));
  EXPECT_TRUE(logText().contains(QStringLiteral("已从安装包读取设置（未反编译）：") + ui::toQString(test::textPath(xapk))))
      << logText().toStdString();
  EXPECT_TRUE(mergeBox()->isEnabled());
  EXPECT_FALSE(mergeBox()->isChecked());

  typeInto(u"编辑框EX_app名称", q(kNewName));
  click(u"按钮EX_名称包名修改");
  click(u"按钮EX_直接生成");
  ASSERT_TRUE(jobsEnded());
  const fs::path made = sets / "client" / "dist" / "new_client.xapk";
  EXPECT_TRUE(logText().endsWith(QStringLiteral("\n已生成安装包：") + ui::toQString(test::textPath(made)) +
                                 QStringLiteral("\n")))
      << logText().toStdString();
  ASSERT_TRUE(fs::is_regular_file(made));
  EXPECT_GE(expectEverySplitVerifies(made, work.path() / "made-splits"), 4u);
  Text why;
  const std::optional<PackageSettings> read =
      readPackageSettings(test::textPath(made), test::textPath(work.path() / "made-settings"), why);
  ASSERT_TRUE(read) << test::utf8(why);
  EXPECT_EQ(read->values.value(Setting::AppName), platform::decodeUtf8(kNewName));

  // The merge: one universal package, named anew in every configuration.
  QTest::mouseClick(mergeBox(), Qt::LeftButton, {}, QPoint(6, mergeBox()->height() / 2));
  ASSERT_TRUE(mergeBox()->isChecked());
  click(u"按钮EX_直接生成");
  ASSERT_TRUE(jobsEnded());
  const fs::path merged = sets / "client" / "dist" / "new_client.apk";
  const QString log = logText();
  EXPECT_TRUE(log.contains(QStringLiteral("个安装包（基础包和分包）合并为一个："))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("扩展文件不在合并的安装包中"))) << log.toStdString();
  EXPECT_TRUE(log.endsWith(QStringLiteral("\n已生成安装包：") + ui::toQString(test::textPath(merged)) +
                           QStringLiteral("\n")))
      << log.toStdString();
  saveScreenshot("window-split-set-merged.png");
  ASSERT_TRUE(fs::is_regular_file(merged));
  expectVerifies(merged);
  const ToolRun badging = tool(u"aapt2", {u"dump", u"badging", test::textPath(merged)});
  EXPECT_NE(badging.output.find(std::string("application-label:'") + kNewName + "'"), std::string::npos)
      << badging.output;
  EXPECT_NE(badging.output.find("application-label-fr:'" + std::string(kNewName) + "'"), std::string::npos)
      << "the French split's label went into the package: " << badging.output;
  EXPECT_EQ(badging.output.find("split='"), std::string::npos) << badging.output;
  EXPECT_FALSE(fs::exists(sets / "client-set")) << "the merge's work is removed";
  EXPECT_TRUE(fs::is_regular_file(xapk)) << "the set is only read";
}

TEST_F(SplitSetWindowTest, AFoldersPackageStandsForTheFolderAndThePlainPackageLeavesTheBoxDisabled) {
  const fs::path folder = sets / "game";
  fs::copy(kSets / "folder", folder, fs::copy_options::recursive);
  choose(folder / "base.apk");
  EXPECT_EQ(box(u"编辑框EX_APK路径")->text(), ui::toQString(test::textPath(folder)));
  EXPECT_TRUE(logText().contains(QStringLiteral("所选apk是分包文件夹中的一个，已选择整个文件夹：") +
                                 ui::toQString(test::textPath(folder))))
      << logText().toStdString();
  EXPECT_EQ(box(u"编辑框EX_包名")->text(), q(sample::kPackageName));
  EXPECT_EQ(form.projectDirectory(), test::textPath(sets / "game.pendrok"));
  EXPECT_TRUE(mergeBox()->isEnabled());
  QTest::mouseClick(mergeBox(), Qt::LeftButton, {}, QPoint(6, mergeBox()->height() / 2));
  ASSERT_TRUE(mergeBox()->isChecked());

  // A package alone: no merge, the box cleared.
  const fs::path single = work.path() / "single" / "client.apk";
  fs::create_directories(single.parent_path());
  fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, single);
  choose(single);
  EXPECT_EQ(box(u"编辑框EX_APK路径")->text(), ui::toQString(test::textPath(single)));
  EXPECT_FALSE(mergeBox()->isEnabled());
  EXPECT_FALSE(mergeBox()->isChecked());
  EXPECT_FALSE(logText().contains(QStringLiteral("已选择整个文件夹：") + ui::toQString(test::textPath(single.parent_path()))));
  EXPECT_EQ(form.projectDirectory(), test::textPath(work.path() / "single" / "client"));
}

TEST_F(SplitSetWindowTest, TheBatchOfASetMakesASetPerVariantOrWithTheMergeBoxOnePackage) {
  const fs::path xapk = sets / "client.xapk";
  fs::copy_file(kSets / "client.xapk", xapk);
  const fs::path variant = work.path() / "north.ini";
  test::writeRaw(variant, std::string("[rebrand]\nappName=") + kNewName + "\npackageName=com.north.city\n");
  choose(xapk);
  form.setBatchChangeFiles({test::textPath(variant)});

  const fs::path setsOut = work.path() / "sets-out";
  box(u"编辑框EX_批量输出")->setText(ui::toQString(test::textPath(setsOut)));
  click(u"按钮EX_批量开始");
  ASSERT_TRUE(jobsEnded());
  ASSERT_TRUE(fs::is_regular_file(setsOut / "north.xapk")) << logText().toStdString();
  EXPECT_GE(expectEverySplitVerifies(setsOut / "north.xapk", work.path() / "north-splits"), 4u);

  QTest::mouseClick(mergeBox(), Qt::LeftButton, {}, QPoint(6, mergeBox()->height() / 2));
  ASSERT_TRUE(mergeBox()->isChecked());
  const fs::path mergedOut = work.path() / "merged-out";
  box(u"编辑框EX_批量输出")->setText(ui::toQString(test::textPath(mergedOut)));
  click(u"按钮EX_批量开始");
  ASSERT_TRUE(jobsEnded());
  ASSERT_TRUE(fs::is_regular_file(mergedOut / "north.apk")) << logText().toStdString();
  expectVerifies(mergedOut / "north.apk");
  const ToolRun badging = tool(u"aapt2", {u"dump", u"badging", test::textPath(mergedOut / "north.apk")});
  EXPECT_NE(badging.output.find("package: name='com.north.city'"), std::string::npos) << badging.output;
  EXPECT_EQ(badging.output.find("split='"), std::string::npos) << badging.output;
  EXPECT_FALSE(fs::exists(mergedOut / "work")) << "the batch and the merge leave no work";
}

// 反编译 of a set unpacks its base with apktool into the set's project; the
// project mode then works on the base as on a package, and 编译 says that it
// makes the base alone.
TEST_F(SplitSetWindowTest, UnpackingASetUnpacksItsBaseAndTheBuildSaysItMakesTheBaseAlone) {
  const fs::path xapk = sets / "client.xapk";
  fs::copy_file(kSets / "client.xapk", xapk);
  choose(xapk);
  click(u"按钮EX_反编译");
  ASSERT_TRUE(jobsEnded());
  const fs::path project = sets / "client";
  ASSERT_TRUE(logText().contains(QStringLiteral("==========完成=========="))) << logText().toStdString();
  EXPECT_TRUE(logText().contains(QStringLiteral("分包安装包：反编译其基础包 "))) << logText().toStdString();
  EXPECT_TRUE(fs::is_regular_file(project / "AndroidManifest.xml"));
  EXPECT_EQ(qobject_cast<QLabel*>(widget(u"标签EX_模式"))->text(), QStringLiteral("项目模式：改 写入项目"));
  EXPECT_EQ(box(u"编辑框EX_SDK域名")->text(), q(sample::kSdkDomain)) << "the project's settings are shown";

  typeInto(u"编辑框EX_app名称", q(kNewName));
  click(u"按钮EX_名称包名修改");
  click(u"按钮EX_编译");
  ASSERT_TRUE(jobsEnded());
  const fs::path built = project / "dist" / "client.apk";
  EXPECT_TRUE(logText().contains(QStringLiteral("注意：此项目是分包安装包的基础包，编译和签名只生成基础包 ") +
                                 ui::toQString(test::textPath(project / "dist" / "new_client.apk"))))
      << logText().toStdString();
  EXPECT_TRUE(logText().endsWith(QStringLiteral("\n已生成未签名的安装包：") + ui::toQString(test::textPath(built)) +
                                 QStringLiteral("\n")))
      << logText().toStdString();
  EXPECT_TRUE(fs::is_regular_file(built));
  click(u"按钮EX_签名");
  ASSERT_TRUE(jobsEnded());
  ASSERT_TRUE(fs::is_regular_file(project / "dist" / "new_client.apk")) << logText().toStdString();
  expectVerifies(project / "dist" / "new_client.apk");
}

}  // namespace
}  // namespace pendrok::road
