// 直接生成 mode on the memory kit, without Java: what the 改 buttons note and
// refuse, and what 直接生成 refuses before any work, on the sample client.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fixtures/SampleClient.h"
#include "tests/road/RoadForm.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

class DirectBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
    road.pickApk(test::textPath(apk));
    ASSERT_EQ(road.box(u"标签EX_模式"), u"直接生成模式：改 记录修改");
  }
  // What pressing `button` appends to the log (its job waited for).
  Text pressed(TextView button) {
    const std::size_t mark = road.logMark();
    EXPECT_TRUE(road.press(button));
    road.waitForJobs();
    return road.logSince(mark);
  }

  test::TempDir emptySearchPath;
  test::ScopedVariable path{"PATH", emptySearchPath.path().string()};
  ProgramDirectory programDirectory;
  RoadForm road{programDirectory};
  test::TempDir work;
  const fs::path apk = work.path() / "client.apk";
  const fs::path project = work.path() / "client";
};

TEST_F(DirectBuildTest, NothingChangedInTheFormIsRefusedBeforeAnyWork) {
  EXPECT_EQ(pressed(u"按钮EX_直接生成"), u"\r\n直接生成失败：表单中的设置与安装包中的相同，没有要写入的修改\r\n");
  EXPECT_EQ(road.kit().lastActivitySucceeded(), false);
  EXPECT_FALSE(fs::exists(project));
}

// The refusals of the project's changes hold when a change is only noted.
TEST_F(DirectBuildTest, AChangeTheClientCannotTakeIsRefusedWhenItIsNoted) {
  road.type(u"编辑框EX_端口", u"70000");
  EXPECT_EQ(pressed(u"按钮EX_热更修改"),
            u"\r\n热更端口修改失败：端口须是 1 到 65535 之间的数字（70000），热更ip和热更端口都未修改\r\n");
  road.type(u"编辑框EX_app名称", u"");
  EXPECT_EQ(pressed(u"按钮EX_名称包名修改"), u"\r\n应用名字修改失败：名字不能为空，应用名字和应用包都未修改\r\n");
  road.type(u"编辑框EX_版本号", u"9.9.9");
  EXPECT_EQ(pressed(u"按钮EX_版本号"), u"\r\n已记录版本号的修改，按“直接生成”时写入新安装包\r\n");
  EXPECT_FALSE(fs::exists(project)) << "noting writes nothing";
}

// A value typed without its 改 counts too: 直接生成 writes the form as it stands.
TEST_F(DirectBuildTest, DirectBuildWritesEveryValueOfTheFormThatDiffersFromThePackage) {
  const Text version = road.box(u"编辑框EX_版本号");
  road.type(u"编辑框EX_热更ip", u"update.north.example.com");
  road.type(u"编辑框EX_版本号", u"3.1.0");
  const Text log = pressed(u"按钮EX_直接生成");
  EXPECT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(log);
  EXPECT_TRUE(log.starts_with(u"\r\n开始直接生成（版本号、热更ip）……\r\n")) << test::utf8(log);
  EXPECT_NE(log.find(u"\r\n检查通过\r\n"), Text::npos) << test::utf8(log);
  const fs::path made = project / "dist" / "new_client.apk";
  EXPECT_TRUE(log.ends_with(u"\r\n已生成安装包：" + test::textPath(made) + u"\r\n")) << test::utf8(log);
  EXPECT_TRUE(fs::is_regular_file(made));
  // The package's own settings are still what the form compares with.
  EXPECT_EQ(road.box(u"标签EX_模式"), u"直接生成模式：改 记录修改");
  road.type(u"编辑框EX_版本号", version);  // the package's own again
  const Text again = pressed(u"按钮EX_直接生成");
  EXPECT_TRUE(again.starts_with(u"\r\n开始直接生成（热更ip）……\r\n")) << test::utf8(again);
}

}  // namespace
}  // namespace pendrok::road
