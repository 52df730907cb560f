// The window on a split set on the Win32 kit, under Wine, which has no Java
// runtime: the choice of the sample client's .xapk fills the form from the
// set, 直接生成 makes dist/new_client.xapk, every split of which verifies,
// and with 合并为一个安装包 ticked one package that verifies and carries the
// new name; the box is disabled for a plain package.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>

#include "app/MainForm.h"
#include "package/SplitSet.h"
#include "platform/Process.h"
#include "road/PackageSettings.h"
#include "signing/PackageSections.h"
#include "signing/PackageVerifier.h"
#include "tests/support/TestSupport.h"
#include "tests/win32/Win32FormWithoutJava.h"
#include "tests/win32/WindowTestSupport.h"
#include "ui/win32/Win32UiKit.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void expectVerifies(const Text& package) {
  const PackageVerification verified = verifySignedPackage(package, packageMinSdk(package), {});
  EXPECT_TRUE(verified.ok) << test::utf8(package) << ": " << test::utf8(verified.failure);
}

class Win32SplitSetTest : public test::Win32FormWithoutJava {
 protected:
  Win32SplitSetTest() : Win32FormWithoutJava("client.xapk") {}
  void SetUp() override { start(fs::path(PENDROK_SPLIT_SET_DIR) / "client.xapk"); }

  bool ticked() { return SendMessageW(control(u"选择框EX_合并"), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void choose(const fs::path& path) {
    dialog.answer(test::textPath(path));
    click(u"按钮EX_apk选择");
    ASSERT_TRUE(jobsEnded());
  }

  const fs::path& xapk = chosen;
};

TEST_F(Win32SplitSetTest, AnXapkFillsTheFormAndDirectBuildMakesTheSetOrWithTheMergeBoxOnePackage) {
  ASSERT_FALSE(platform::findProgramInSearchPath(u"java")) << "Wine has no Java runtime";
  EXPECT_FALSE(IsWindowEnabled(control(u"选择框EX_合并")));
  choose(xapk);
  EXPECT_EQ(test::textOf(control(u"编辑框EX_app名称")), u"龙城霸业");
  EXPECT_EQ(test::textOf(control(u"编辑框EX_包名")), u"com.sample.longcheng");
  EXPECT_NE(logText().find(u"已从安装包读取设置（未反编译）：" + test::textPath(xapk)), Text::npos) << test::utf8(logText());
  EXPECT_TRUE(IsWindowEnabled(control(u"选择框EX_合并")));
  EXPECT_FALSE(ticked());

  type(u"编辑框EX_app名称", u"龙腾天下");
  click(u"按钮EX_名称包名修改");
  click(u"按钮EX_直接生成");
  ASSERT_TRUE(jobsEnded());
  const fs::path made = project / "dist" / "new_client.xapk";
  EXPECT_TRUE(logText().ends_with(u"\r\n已生成安装包：" + test::textPath(made) + u"\r\n")) << test::utf8(logText());
  ASSERT_TRUE(fs::is_regular_file(made));
  Text why;
  const std::optional<SplitSet> set = openSplitSet(test::textPath(made), test::textPath(work.path() / "made-splits"), why);
  ASSERT_TRUE(set) << test::utf8(why);
  EXPECT_GE(set->splits.size(), 4u);
  for (const SplitPackage& split : set->splits) expectVerifies(split.path);

  click(u"选择框EX_合并");
  ASSERT_TRUE(ticked());
  click(u"按钮EX_直接生成");
  ASSERT_TRUE(jobsEnded());
  const fs::path merged = project / "dist" / "new_client.apk";
  EXPECT_NE(logText().find(u"个安装包（基础包和分包）合并为一个："), Text::npos) << test::utf8(logText());
  EXPECT_TRUE(logText().ends_with(u"\r\n已生成安装包：" + test::textPath(merged) + u"\r\n")) << test::utf8(logText());
  ASSERT_TRUE(fs::is_regular_file(merged));
  expectVerifies(test::textPath(merged));
  const std::optional<PackageSettings> read =
      readPackageSettings(test::textPath(merged), test::textPath(work.path() / "merged-settings"), why);
  ASSERT_TRUE(read) << test::utf8(why);
  EXPECT_EQ(read->values.value(Setting::AppName), u"龙腾天下");
  EXPECT_FALSE(read->splitSet);
  EXPECT_TRUE(test::saveScreenshot(kit.window(), test::screenshotDirectory() / "win32-window-split-set-merged.png"));

  // A plain package: the box is cleared and disabled.
  const fs::path single = work.path() / "single" / "client.apk";
  fs::create_directories(single.parent_path());
  fs::copy_file(fs::absolute(PENDROK_SAMPLE_CLIENT_APK), single);
  choose(single);
  EXPECT_FALSE(IsWindowEnabled(control(u"选择框EX_合并")));
  EXPECT_FALSE(ticked());
}

}  // namespace
}  // namespace pendrok
