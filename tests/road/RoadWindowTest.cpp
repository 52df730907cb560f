// The road through the real window: the operator picks the sample client,
// clicks unpack, sees the settings in the boxes, types new values, clicks the
// change buttons and sees the log tell about it. Screenshots of both states
// go to the build's screenshot directory.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "app/MainForm.h"
#include "platform/CodePages.h"
#include "platform/Process.h"
#include "road/PackageSettings.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/road/QueuedFileDialog.h"
#include "tests/fixtures/SampleClient.h"
#include "tests/road/RoadServices.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/QtTestApplication.h"
#include "ui/qt/QtText.h"
#include "ui/qt/QtUiKit.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;
namespace sample = sample_client;

// Two tests drive a MainForm on a real Qt kit by mouse clicks and key events, then check what the
// widgets show and what the project directory holds. The fixture gives each test its own temporary
// directory, kit, dialog and form, and runs the form before the test body. A path is queued in the
// dialog before the click that asks for it. The unpack runs as a job, so jobsEnded() must come
// between its click and a look at its results.
QString q(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

class RoadWindowTest : public ::testing::Test {
 protected:
  RoadWindowTest() { test::qtApplication(); }

  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp keeps gtest from running the test body, so no test clicks on a form
    // that did not open.
    ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) << error;
  }

  // A job's calls into the kit are carried out on this, the GUI thread, so it
  // keeps processing events until every job has ended.
  void TearDown() override { ASSERT_TRUE(jobsEnded()); }

  bool jobsEnded() {
    return test::processEventsUntil([this] { return form.jobs().runningJobs() == 0; }, std::chrono::seconds(120));
  }

  QWidget* widget(TextView name) { return kit.widget(form.controlByName(name)); }
  QLineEdit* box(TextView name) { return qobject_cast<QLineEdit*>(widget(name)); }
  QString logText() { return qobject_cast<QPlainTextEdit*>(widget(u"编辑框EX_信息显示"))->toPlainText(); }

  void click(TextView button) {
    auto* pushButton = qobject_cast<QPushButton*>(widget(button));
    ASSERT_NE(pushButton, nullptr);
    // A click on a disabled button would do nothing and the test would fail far from the cause, so
    // the state is checked first.
    ASSERT_TRUE(pushButton->isEnabled()) << test::utf8(Text(button));
    QTest::mouseClick(pushButton, Qt::LeftButton);
  }

  // Replaces the box's text as the operator does: selects it, deletes it and
  // types; Chinese text arrives as an input method commits it.
  void typeInto(TextView name, const QString& text) {
    QLineEdit* edit = box(name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Key clicks carry ASCII such as com.newgame.longteng; one character at 0x80 or above, as in
    // 龙腾天下, sends the whole text as a single commit. An empty text counts as ASCII and leaves the
    // box cleared.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
      QTest::keyClicks(edit, text);
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(text);
      QCoreApplication::sendEvent(edit, &commit);
    }
    // Catches a box that filters or cuts what is typed, before a change button acts on the wrong
    // value.
    ASSERT_EQ(edit->text(), text);
  }

  void saveScreenshot(const char* fileName) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(PENDROK_SCREENSHOT_DIR)));
    EXPECT_TRUE(kit.window()->grab().save(QStringLiteral(PENDROK_SCREENSHOT_DIR "/") + fileName));
  }

  // Declaration order matters: apk and project are built from work, and form is made last from the
  // kit, dialog, directory and shell, so it is also destroyed first, while those still exist.
  ProgramDirectory programDirectory;
  ShellRecorder shell;
  test::TempDir work;
  const fs::path apk = work.path() / "road client" / "client.apk";
  const fs::path project = work.path() / "road client" / "client";

  ui::QtUiKit kit{ui::QtUiKit::Options{.runModalLoop = false}};
  road_test::QueuedFileDialog dialog;
  MainForm form{kit, dialog, roadServices(programDirectory, shell)};
};

TEST_F(RoadWindowTest, UnpackShowsTheSettingsAndTheChangeButtonsRewriteTheClient) {
  fs::create_directories(apk.parent_path());
  fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
  dialog.queue(test::textPath(apk));
  click(u"按钮EX_apk选择");
  ASSERT_TRUE(jobsEnded());  // the package's settings are read first
  click(u"按钮EX_反编译");
  ASSERT_TRUE(jobsEnded());
  ASSERT_TRUE(logText().contains(QStringLiteral("==========完成=========="))) << logText().toStdString();

  EXPECT_EQ(box(u"编辑框EX_app名称")->text(), q(sample::kAppName));
  EXPECT_EQ(box(u"编辑框EX_包名")->text(), q(sample::kPackageName));
  EXPECT_EQ(box(u"编辑框EX_热更ip")->text(), q(sample::kServer1));
  EXPECT_EQ(box(u"编辑框EX_端口")->text(), q(sample::kPort1));
  EXPECT_EQ(box(u"编辑框EX_补丁地址")->text(), q(sample::kResAddress));
  EXPECT_EQ(box(u"编辑框EX_SDK域名")->text(), q(sample::kSdkDomain));
  EXPECT_EQ(box(u"编辑框EX_注册地址")->text(), q(sample::kRegistrationAddress));
  EXPECT_EQ(box(u"编辑框EX_背景视频")->text(), ui::toQString(test::textPath(project / "assets/sound/video/login.mp4")));
  for (const char16_t* picture : {u"图片框EX_图标", u"图片框EX_背景"}) {
    const QPixmap shown = qobject_cast<QLabel*>(widget(picture))->pixmap();
    EXPECT_FALSE(shown.isNull()) << test::utf8(Text(picture));
  }
  EXPECT_TRUE(logText().contains(QStringLiteral("存放路径：") + ui::toQString(test::textPath(project))));
  EXPECT_EQ(shell.opened(), std::vector<Text>{test::textPath(project)});
  saveScreenshot("road-after-unpack.png");

  typeInto(u"编辑框EX_app名称", QStringLiteral("龙腾天下"));
  typeInto(u"编辑框EX_包名", QStringLiteral("com.newgame.longteng"));
  click(u"按钮EX_名称包名修改");
  typeInto(u"编辑框EX_热更ip", QStringLiteral("hot.new-game.cn"));
  typeInto(u"编辑框EX_端口", QStringLiteral("9099"));
  click(u"按钮EX_热更修改");
  typeInto(u"编辑框EX_版本号", QStringLiteral("2.1.0"));
  click(u"按钮EX_版本号");
  const fs::path newIcon = work.path() / "new-icon.png";
  fs::copy_file(project / "res/drawable-mdpi/myloadingbg.png", newIcon);
  dialog.queue(test::textPath(newIcon));
  click(u"按钮EX_图标选择");
  click(u"按钮EX_图标修改");

  const QString log = logText();
  for (const char* line :
       {"应用名字修改成功", "应用包修改成功", "热更ip修改成功", "热更端口修改成功", "版本号修改成功", "修改图标成功"}) {
    EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
  }
  EXPECT_FALSE(log.contains(QStringLiteral("失败"))) << log.toStdString();
  EXPECT_EQ(test::readRaw(project / "assets/version.dat"), "2.1.0");
  EXPECT_NE(test::readRaw(project / "res/values/strings.xml").find("龙腾天下"), std::string::npos);
  const std::string ini = test::readRaw(project / "assets/updatebase/ini/autoupdate.ini");
  EXPECT_NE(ini.find("server1=hot.new-game.cn\r\nport1=9099\r\n"), std::string::npos);
  EXPECT_EQ(test::readRaw(project / "res/drawable-xxxhdpi/ic_launcher.png"), test::readRaw(newIcon));
  saveScreenshot("road-after-changes.png");

  // The project is what the form works on: the mode says so, and 直接生成,
  // which would make the project directory afresh, leaves it to 编译 and 签名.
  EXPECT_EQ(qobject_cast<QLabel*>(widget(u"标签EX_模式"))->text(), QStringLiteral("项目模式：改 写入项目"));
  const std::string strings = test::readRaw(project / "res/values/strings.xml");
  click(u"按钮EX_直接生成");
  ASSERT_TRUE(jobsEnded());
  EXPECT_TRUE(logText().endsWith(QStringLiteral("\n直接生成失败：") + ui::toQString(test::textPath(project)) +
                                 QStringLiteral(" 是反编译的项目，其中的修改请用“编译”和“签名”生成\n")))
      << logText().toStdString();
  EXPECT_EQ(test::readRaw(project / "res/values/strings.xml"), strings);
  EXPECT_FALSE(fs::exists(project / "dist"));
}

// A package packed as Pendrok repacks (with aapt: every density folder
// unpacks with "-v4") shows both its pictures after the unpack.
TEST_F(RoadWindowTest, UnpackingAPackagePackedWithAaptFillsBothPictureBoxes) {
  fs::create_directories(apk.parent_path());
  fs::copy_file(PENDROK_AAPT1_CLIENT_APK, apk);
  dialog.queue(test::textPath(apk));
  click(u"按钮EX_apk选择");
  ASSERT_TRUE(jobsEnded());  // the package's settings are read first
  click(u"按钮EX_反编译");
  ASSERT_TRUE(jobsEnded());
  ASSERT_TRUE(logText().contains(QStringLiteral("==========完成=========="))) << logText().toStdString();
  ASSERT_TRUE(fs::is_directory(project / "res/drawable-xhdpi-v4"));

  for (const char16_t* picture : {u"图片框EX_图标", u"图片框EX_背景"}) {
    const QPixmap shown = qobject_cast<QLabel*>(widget(picture))->pixmap();
    EXPECT_FALSE(shown.isNull()) << test::utf8(Text(picture));
  }
  EXPECT_EQ(form.iconSourcePath(), test::textPath(project / "res/drawable-xhdpi-v4/ic_launcher.png"));
  EXPECT_EQ(form.backgroundSourcePath(), test::textPath(project / "res/drawable-mdpi-v4/myloadingbg.png"));
  saveScreenshot("road-after-unpacking-an-aapt-package.png");
}

// Java found first: the test's own apksigner check runs it by its path.
Text javaProgram() {
  const std::optional<Text> java = platform::findProgramInSearchPath(u"java");
  return java.value_or(u"java");
}

// apksigner's own verification of a package, by the java the test found.
void expectApksignerVerifies(const Text& java, const ProgramDirectory& programDirectory, const fs::path& package) {
  platform::ProcessSpec verify;
  verify.program = java;
  verify.arguments = {u"-jar", test::textPath(programDirectory.apksigner()), u"verify", test::textPath(package)};
  verify.extraEnvironment = {{u"LC_ALL", u"C.UTF-8"}};
  std::string output;
  const platform::ProcessOutcome outcome =
      platform::runProcess(verify, [&output](BytesView chunk) { output.append(chunk); });
  ASSERT_TRUE(outcome.ran);
  EXPECT_EQ(outcome.exitCode, 0) << package << ": " << output;
}

// Without Java on the search path the window still makes a variant: the
// choice fills the form from the package itself, the 改 buttons note their
// changes, and 直接生成 edits the package in place, signs and checks it.
// 反编译, and a change of a setting kept in code, say that they need Java.
TEST_F(RoadWindowTest, WithoutJavaTheChoiceFillsTheFormAndDirectBuildMakesACheckedPackage) {
  const Text java = javaProgram();
  test::TempDir emptySearchPath;
  test::ScopedVariable path{"PATH", emptySearchPath.path().string()};
  ASSERT_FALSE(platform::findProgramInSearchPath(u"java"));
  fs::create_directories(apk.parent_path());
  fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);

  dialog.queue(test::textPath(apk));
  click(u"按钮EX_apk选择");
  ASSERT_TRUE(jobsEnded());
  EXPECT_EQ(box(u"编辑框EX_app名称")->text(), q(sample::kAppName));
  EXPECT_EQ(box(u"编辑框EX_包名")->text(), q(sample::kPackageName));
  EXPECT_EQ(box(u"编辑框EX_热更ip")->text(), q(sample::kServer1));
  EXPECT_EQ(box(u"编辑框EX_端口")->text(), q(sample::kPort1));
  EXPECT_EQ(box(u"编辑框EX_补丁地址")->text(), q(sample::kResAddress));
  EXPECT_EQ(box(u"编辑框EX_背景视频")->text(), QStringLiteral("安装包内：assets/sound/video/login.mp4"));
  EXPECT_EQ(box(u"编辑框EX_SDK域名")->text(), QStringLiteral("（需要Java才能读取）"));
  EXPECT_EQ(box(u"编辑框EX_注册地址")->text(), QStringLiteral("（需要Java才能读取）"));
  for (const char16_t* picture : {u"图片框EX_图标", u"图片框EX_背景"}) {
    EXPECT_FALSE(qobject_cast<QLabel*>(widget(picture))->pixmap().isNull()) << test::utf8(Text(picture));
  }
  EXPECT_TRUE(logText().contains(QStringLiteral("已从安装包读取设置（未反编译）：") + ui::toQString(test::textPath(apk))))
      << logText().toStdString();
  EXPECT_EQ(qobject_cast<QLabel*>(widget(u"标签EX_模式"))->text(), QStringLiteral("直接生成模式：改 记录修改"));
  EXPECT_FALSE(fs::exists(project)) << "nothing unpacked";

  typeInto(u"编辑框EX_app名称", QStringLiteral("龙腾天下"));
  typeInto(u"编辑框EX_包名", QStringLiteral("com.newgame.longteng"));
  click(u"按钮EX_名称包名修改");
  EXPECT_TRUE(logText().endsWith(QStringLiteral("\n已记录应用名字和应用包的修改，按“直接生成”时写入新安装包\n")))
      << logText().toStdString();
  click(u"按钮EX_热更修改");  // nothing changed there
  EXPECT_TRUE(logText().endsWith(QStringLiteral("\n热更ip和热更端口与安装包中的相同，没有要记录的修改\n")));
  const fs::path newIcon = work.path() / "new-icon.png";
  QImage picture(96, 96, QImage::Format_ARGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(ui::toQString(test::textPath(newIcon))));
  dialog.queue(test::textPath(newIcon));
  click(u"按钮EX_图标选择");
  click(u"按钮EX_图标修改");
  EXPECT_TRUE(logText().endsWith(QStringLiteral("\n已记录图标的修改，按“直接生成”时写入新安装包\n")));
  EXPECT_FALSE(fs::exists(project)) << "a noted change writes nothing";

  // A setting kept in code needs Java to be changed.
  typeInto(u"编辑框EX_SDK域名", QStringLiteral("sdk.new-game.cn"));
  click(u"按钮EX_SDK域名修改");
  EXPECT_TRUE(logText().endsWith(QStringLiteral("\nSDK域名修改失败：它在代码中，修改需要Java（未找到 java）\n")));
  click(u"按钮EX_直接生成");
  ASSERT_TRUE(jobsEnded());
  EXPECT_TRUE(logText().endsWith(QStringLiteral("\n直接生成失败：SDK域名和注册地址在代码中，修改它们需要Java（未找到 java）\n")));
  EXPECT_FALSE(fs::exists(project));
  typeInto(u"编辑框EX_SDK域名", QStringLiteral("（需要Java才能读取）"));

  click(u"按钮EX_直接生成");
  ASSERT_TRUE(jobsEnded());
  const fs::path signedPackage = project / "dist" / "new_client.apk";
  const QString log = logText();
  EXPECT_TRUE(log.contains(QStringLiteral("开始直接生成（应用名字、应用包、图标）……"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("检查通过"))) << log.toStdString();
  EXPECT_TRUE(log.endsWith(QStringLiteral("\n已生成安装包：") + ui::toQString(test::textPath(signedPackage)) +
                           QStringLiteral("\n")))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("直接修改安装包的清单、资源表和文件（未调用apktool）")));
  EXPECT_FALSE(log.contains(QStringLiteral("无法启动apktool"))) << "the package was edited in place";
  ASSERT_TRUE(fs::is_regular_file(signedPackage));
  expectApksignerVerifies(java, programDirectory, signedPackage);
  Text why;
  const std::optional<PackageSettings> made =
      readPackageSettings(test::textPath(signedPackage), test::textPath(work.path() / "made-settings"), why);
  ASSERT_TRUE(made) << test::utf8(why);
  EXPECT_EQ(made->values.value(Setting::AppName), u"龙腾天下");
  EXPECT_EQ(made->values.value(Setting::PackageName), u"com.newgame.longteng");
  EXPECT_EQ(made->values.value(Setting::HotUpdateIp), platform::decodeUtf8(sample::kServer1));
  EXPECT_EQ(shell.opened(), std::vector<Text>{ProjectLayout::forPackage(test::textPath(apk)).distDirectory()});
  EXPECT_EQ(qobject_cast<QLabel*>(widget(u"标签EX_模式"))->text(), QStringLiteral("直接生成模式：改 记录修改"));
  saveScreenshot("window-direct-build.png");

  // The whole client's unpack runs apktool, which runs on Java.
  click(u"按钮EX_反编译");
  ASSERT_TRUE(jobsEnded());
  EXPECT_TRUE(logText().endsWith(QStringLiteral(
      "\n反编译失败\n\n反编译需要Java：未找到 java（不在搜索路径中）；不反编译也可以改设置，再用“直接生成”生成安装包\n")))
      << logText().toStdString();
  EXPECT_TRUE(fs::is_regular_file(signedPackage)) << "the package 直接生成 made stays";
}

}  // namespace
}  // namespace pendrok::road
