// The icon goes to six densities; a copy that fails for any one of them, not
// only the last, is reported, and what stood in the way is left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/road/UnpackedSample.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

class IconCopyFailureTest : public UnpackedSampleTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(IconCopyFailureTest, ADirectoryWhereOneIconBelongsFailsTheChange) {
  const fs::path newIcon = work.path() / "new-icon.png";
  fs::copy_file(projectFile("res/drawable-mdpi/myloadingbg.png"), newIcon);
  road->pick(u"按钮EX_图标选择", test::textPath(newIcon));
  const fs::path blocked = projectFile("res/drawable-" + std::string(GetParam()) + "/ic_launcher.png");
  fs::remove(blocked);
  fs::create_directories(blocked / "kept");
  const std::size_t mark = road->logMark();

  ASSERT_TRUE(road->press(u"按钮EX_图标修改"));

  // The picked file is there: the line names the file that could not be written.
  EXPECT_EQ(road->logSince(mark),
            withProjectPaths(u"\r\n修改图标失败：无法写入 @{res/drawable-" + test::u(GetParam()) + u"/ic_launcher.png}\r\n"));
  EXPECT_TRUE(fs::is_directory(blocked / "kept"));
}

INSTANTIATE_TEST_SUITE_P(Densities, IconCopyFailureTest,
                         ::testing::Values("hdpi", "ldpi", "mdpi", "xhdpi", "xxhdpi", "xxxhdpi"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace pendrok::road
