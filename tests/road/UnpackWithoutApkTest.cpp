// An unpack whose package path box is empty (the operator cancelled the
// dialog after an earlier choice) is refused: apktool, which would delete the
// earlier project directory before failing on the empty path, never runs.
// An unpack that fails (a missing or damaged package, one with an entry name
// no signature can list, no java) says so, and leaves the earlier project and
// the form as they were; a package apktool cannot read is named with its
// damage before java is started.
#include <gtest/gtest.h>

#include "tests/road/UnpackedSample.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpoiledPackage.h"

namespace pendrok::road {
namespace {

using UnpackWithoutApkTest = UnpackedSampleTest;

TEST_F(UnpackWithoutApkTest, IsReportedAndLeavesTheEarlierProjectUntouched) {
  road->cancelPick(u"按钮EX_apk选择");
  ASSERT_EQ(road->box(u"编辑框EX_APK路径"), u"");
  const TreeSnapshot before = projectSnapshot();
  const std::size_t mark = road->logMark();

  ASSERT_TRUE(road->press(u"按钮EX_反编译"));
  road->waitForJobs();

  EXPECT_EQ(road->logSince(mark), u"\r\n反编译失败，请先选择apk文件\r\n");
  EXPECT_EQ(differences(before, projectSnapshot()), std::vector<std::string>{});
  EXPECT_EQ(road->kit().lastActivitySucceeded(), false);
  EXPECT_TRUE(road->shellOpened().empty());
  EXPECT_EQ(road->form().projectDirectory(), test::textPath(project));
  // The form still shows the earlier project and takes the next click.
  EXPECT_EQ(road->box(u"编辑框EX_热更ip"), test::u("update.sample-game.cn"));
  EXPECT_TRUE(road->kit().isEnabled(u"按钮EX_反编译"));
}

enum class PackageState { Sample, Missing, NoZip, EntryNameWithALineFeed };

struct FailedUnpackCase {
  const char* name;
  PackageState package;    // what lies at the chosen path
  bool withoutJava;        // java is not on the search path
  const char* reason;      // the log's line before "反编译失败"
  bool beforeJava = false; // refused before apktool is started
};

void PrintTo(const FailedUnpackCase& c, std::ostream* out) { *out << c.name; }

class FailedUnpack : public UnpackedSampleTest, public ::testing::WithParamInterface<FailedUnpackCase> {};

TEST_P(FailedUnpack, SaysSoAndLeavesTheEarlierProjectAndTheFormAsTheyWere) {
  const std::string sample = test::readRaw(PENDROK_SAMPLE_CLIENT_APK);
  switch (GetParam().package) {
    case PackageState::Sample:
      test::writeRaw(apk, sample);
      break;
    case PackageState::Missing:
      std::filesystem::remove(apk);
      break;
    case PackageState::NoZip:
      test::writeRaw(apk, "not a zip file");
      break;
    case PackageState::EntryNameWithALineFeed:
      test::writeRaw(apk, test::withEntryRenamed(sample, "assets/version.dat", "assets/version\ndat"));
      break;
  }
  std::optional<test::ScopedVariable> path;
  if (GetParam().withoutJava) path.emplace("PATH", std::optional<std::string>(work.path().string()));
  const TreeSnapshot before = projectSnapshot();
  const std::size_t mark = road->logMark();

  ASSERT_TRUE(road->press(u"按钮EX_反编译"));
  road->waitForJobs();

  const std::string log = test::utf8(road->logSince(mark));
  EXPECT_NE(log.find(GetParam().reason), std::string::npos) << log;
  EXPECT_NE(log.find("反编译失败"), std::string::npos) << log;
  EXPECT_EQ(log.find("完成"), std::string::npos) << log;
  // Without java on the search path, an apktool that was started says so.
  if (GetParam().beforeJava) {
    EXPECT_EQ(log.find("无法启动apktool"), std::string::npos) << log;
  }
  EXPECT_EQ(differences(before, projectSnapshot()), std::vector<std::string>{});
  EXPECT_EQ(road->kit().lastActivitySucceeded(), false);
  EXPECT_TRUE(road->shellOpened().empty());
  EXPECT_EQ(road->box(u"编辑框EX_热更ip"), test::u("update.sample-game.cn"));
  EXPECT_FALSE(std::filesystem::exists(work.path() / "client.unpacking"));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedUnpack,
    ::testing::Values(
        FailedUnpackCase{"DamagedPackage", PackageState::NoZip, true,
                         "client.apk：安装包不是 zip 文件（找不到中央目录结尾记录）", true},
        FailedUnpackCase{"MissingPackage", PackageState::Missing, true, "client.apk：安装包不存在", true},
        FailedUnpackCase{"EntryNameWithALineFeed", PackageState::EntryNameWithALineFeed, true,
                         "client.apk：安装包中有条目名含回车、换行或空字符，无法签名，Android 也无法读取："
                         "assets/version\\ndat",
                         true},
        FailedUnpackCase{"WithoutJava", PackageState::Sample, true,
                         "无法启动apktool：找不到程序java（不在搜索路径中）"}),
    [](const ::testing::TestParamInfo<FailedUnpackCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::road
