// An unpack whose package path box is empty (the operator cancelled the
// dialog after an earlier choice) is refused: apktool, which would delete the
// earlier project directory before failing on the empty path, never runs.
// An unpack that fails (a damaged package, no java) says so, and leaves the
// earlier project and the form as they were.
#include <gtest/gtest.h>

#include "tests/road/UnpackedSample.h"
#include "tests/support/ScopedEnvironment.h"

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

struct FailedUnpackCase {
  const char* name;
  bool damagedPackage;     // the package is no zip file
  bool withoutJava;        // java is not on the search path
  const char* reason;      // the log's line before "反编译失败"
};

void PrintTo(const FailedUnpackCase& c, std::ostream* out) { *out << c.name; }

class FailedUnpack : public UnpackedSampleTest, public ::testing::WithParamInterface<FailedUnpackCase> {};

TEST_P(FailedUnpack, SaysSoAndLeavesTheEarlierProjectAndTheFormAsTheyWere) {
  if (GetParam().damagedPackage) test::writeRaw(apk, "not a zip file");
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
  EXPECT_EQ(differences(before, projectSnapshot()), std::vector<std::string>{});
  EXPECT_EQ(road->kit().lastActivitySucceeded(), false);
  EXPECT_TRUE(road->shellOpened().empty());
  EXPECT_EQ(road->box(u"编辑框EX_热更ip"), test::u("update.sample-game.cn"));
  EXPECT_FALSE(std::filesystem::exists(work.path() / "client.unpacking"));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedUnpack,
    ::testing::Values(FailedUnpackCase{"DamagedPackage", true, false, "ZipException"},
                      FailedUnpackCase{"WithoutJava", false, true, "无法启动apktool：找不到程序java（不在搜索路径中）"}),
    [](const ::testing::TestParamInfo<FailedUnpackCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::road
