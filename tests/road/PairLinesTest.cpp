// The name-and-package button and the server-and-port button each change a
// pair; a half whose box still holds what the project has is no change of
// its own, and its line would name one. The name alone logs only the name's
// line and leaves apktool's description as it was; the package alone logs
// only the package's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/SampleClient.h"
#include "tests/road/UnpackedSample.h"

namespace pendrok::road {
namespace {

using PairLinesTest = UnpackedSampleTest;

TEST_F(PairLinesTest, TheNameAloneLogsOnlyTheNamesLine) {
  ASSERT_EQ(road->box(u"编辑框EX_包名"), test::u(std::string(sample_client::kPackageName)));
  const TreeSnapshot before = projectSnapshot();
  road->type(u"编辑框EX_app名称", u"新名字");
  const std::size_t mark = road->logMark();

  ASSERT_TRUE(road->press(u"按钮EX_名称包名修改"));

  EXPECT_EQ(road->logSince(mark), u"\r\n应用名字修改成功\r\n");
  // apktool's description keeps its package line.
  EXPECT_EQ(differences(before, projectSnapshot()), std::vector<std::string>{"changed: res/values/strings.xml"});
}

TEST_F(PairLinesTest, ThePackageAloneLogsOnlyThePackagesLines) {
  const std::size_t mark = road->logMark();
  road->type(u"编辑框EX_包名", u"com.example.other");

  ASSERT_TRUE(road->press(u"按钮EX_名称包名修改"));

  EXPECT_EQ(road->logSince(mark),
            u"\r\n应用包修改成功\r\n\r\n已同步修改包名相关标识 2 处：provider 0、permission 2、代码字符串 0\r\n");
}

}  // namespace
}  // namespace pendrok::road
