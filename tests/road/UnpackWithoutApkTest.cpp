// An unpack whose package path box is empty (the operator cancelled the
// dialog after an earlier choice) is refused: apktool, which would delete the
// earlier project directory before failing on the empty path, never runs.
#include <gtest/gtest.h>

#include "tests/road/UnpackedSample.h"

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
  EXPECT_EQ(road->form().lastJobSucceeded(MainForm::JobKind::Decompile), false);
  EXPECT_TRUE(road->shellOpened().empty());
  EXPECT_EQ(road->form().projectDirectory(), test::textPath(project));
  // The form still shows the earlier project and takes the next click.
  EXPECT_EQ(road->box(u"编辑框EX_热更ip"), test::u("update.sample-game.cn"));
  EXPECT_TRUE(road->kit().isEnabled(u"按钮EX_反编译"));
}

}  // namespace
}  // namespace pendrok::road
