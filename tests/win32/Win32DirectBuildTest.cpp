// The window's 直接生成 on the Win32 kit, under Wine, which has no Java
// runtime: the choice of the sample client fills the form from the package
// itself, a 改 notes its change, and 直接生成 edits the package in place,
// signs it under a keystore made in the process and checks it; 反编译 says
// that it needs Java. The mode line names the way the form works.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>

#include "app/MainForm.h"
#include "signing/PackageSections.h"
#include "platform/Process.h"
#include "road/PackageSettings.h"
#include "signing/PackageVerifier.h"
#include "tests/support/TestSupport.h"
#include "tests/win32/Win32FormWithoutJava.h"
#include "tests/win32/WindowTestSupport.h"
#include "ui/win32/Win32UiKit.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Win32DirectBuildTest : public test::Win32FormWithoutJava {
 protected:
  Win32DirectBuildTest() : Win32FormWithoutJava("client.apk") {}
  void SetUp() override { start(fs::absolute(PENDROK_SAMPLE_CLIENT_APK)); }

  const fs::path& apk = chosen;
};

TEST_F(Win32DirectBuildTest, WithoutJavaTheChoiceFillsTheFormAndDirectBuildMakesACheckedPackage) {
  ASSERT_FALSE(platform::findProgramInSearchPath(u"java")) << "Wine has no Java runtime";
  EXPECT_EQ(test::textOf(control(u"标签EX_模式")), u"未选择apk");

  dialog.answer(test::textPath(apk));
  click(u"按钮EX_apk选择");
  ASSERT_TRUE(jobsEnded());
  EXPECT_EQ(test::textOf(control(u"编辑框EX_app名称")), u"龙城霸业");
  EXPECT_EQ(test::textOf(control(u"编辑框EX_包名")), u"com.sample.longcheng");
  EXPECT_EQ(test::textOf(control(u"编辑框EX_SDK域名")), u"（需要Java才能读取）");
  EXPECT_NE(logText().find(u"已从安装包读取设置（未反编译）：" + test::textPath(apk)), Text::npos) << test::utf8(logText());
  EXPECT_EQ(test::textOf(control(u"标签EX_模式")), u"直接生成模式：改 记录修改");

  type(u"编辑框EX_app名称", u"龙腾天下");
  type(u"编辑框EX_包名", u"com.newgame.longteng");
  click(u"按钮EX_名称包名修改");
  EXPECT_TRUE(logText().ends_with(u"\r\n已记录应用名字和应用包的修改，按“直接生成”时写入新安装包\r\n"))
      << test::utf8(logText());
  const fs::path newIcon = work.path() / "new-icon.png";
  test::writeRaw(newIcon, test::pngOfOneColour(96, 96, 0x00838f));
  dialog.answer(test::textPath(newIcon));
  click(u"按钮EX_图标选择");
  click(u"按钮EX_图标修改");
  EXPECT_FALSE(fs::exists(project)) << "a noted change writes nothing";

  click(u"按钮EX_直接生成");
  ASSERT_TRUE(jobsEnded());
  const fs::path signedPackage = project / "dist" / "new_client.apk";
  const Text log = logText();
  EXPECT_NE(log.find(u"检查通过"), Text::npos) << test::utf8(log);
  EXPECT_TRUE(log.ends_with(u"\r\n已生成安装包：" + test::textPath(signedPackage) + u"\r\n")) << test::utf8(log);
  ASSERT_TRUE(fs::is_regular_file(signedPackage));
  const Text packagePath = test::textPath(signedPackage);
  const PackageVerification verified = verifySignedPackage(packagePath, packageMinSdk(packagePath), {});
  EXPECT_TRUE(verified.ok) << test::utf8(verified.failure);
  Text why;
  const std::optional<PackageSettings> made =
      readPackageSettings(packagePath, test::textPath(work.path() / "made-settings"), why);
  ASSERT_TRUE(made) << test::utf8(why);
  EXPECT_EQ(made->values.value(Setting::AppName), u"龙腾天下");
  EXPECT_EQ(made->values.value(Setting::PackageName), u"com.newgame.longteng");
  EXPECT_TRUE(fs::is_regular_file(programDirectory / "tavo.keystore")) << "made in the process";
  EXPECT_EQ(test::textOf(control(u"标签EX_模式")), u"直接生成模式：改 记录修改");
  EXPECT_TRUE(test::saveScreenshot(kit.window(), test::screenshotDirectory() / "win32-window-direct-build.png"));

  click(u"按钮EX_反编译");
  ASSERT_TRUE(jobsEnded());
  EXPECT_TRUE(logText().ends_with(
      u"\r\n反编译失败\r\n\r\n反编译需要Java：未找到 java（不在搜索路径中）；不反编译也可以改设置，再用“直接生成”生成安装包\r\n"))
      << test::utf8(logText());
}

}  // namespace
}  // namespace pendrok
