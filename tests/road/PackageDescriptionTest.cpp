// The package change rewrites one line of apktool.yml, the
// "renameManifestPackage:" line, whatever follows it: apktool 2.7.0 writes
// sdkInfo and further keys between it and versionInfo, and those lines stay.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "tests/fixtures/SampleClient.h"
#include "tests/road/UnpackedSample.h"

namespace pendrok::road {
namespace {

const std::string kRenameLine(sample_client::kRenameManifestPackageLine);

std::string withCrLf(const std::string& text) {
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

std::string asUnpacked(const std::string& unpacked) {
  // apktool 2.7.0 writes sdkInfo right after the key and versionInfo far below.
  EXPECT_NE(unpacked.find(kRenameLine + "\nsdkInfo:"), std::string::npos);
  return unpacked;
}

struct Description {
  const char* name;
  std::function<std::string(const std::string& unpacked)> make;
};

void PrintTo(const Description& description, std::ostream* out) { *out << description.name; }

class PackageDescriptionTest : public UnpackedSampleTest, public ::testing::WithParamInterface<Description> {};

TEST_P(PackageDescriptionTest, OnlyTheRenameLineChanges) {
  const auto description = projectFile("apktool.yml");
  const std::string before = GetParam().make(test::readRaw(description));
  test::writeRaw(description, before);
  road->type(u"编辑框EX_包名", u"com.other.game");
  const std::size_t mark = road->logMark();

  ASSERT_TRUE(road->press(u"按钮EX_名称包名修改"));

  // The name is not asked: nothing to change, no line.
  EXPECT_EQ(road->logSince(mark),
            u"\r\n应用包修改成功\r\n\r\n已同步修改包名相关标识 2 处：provider 0、permission 2、代码字符串 0\r\n");
  std::string expected = before;
  expected.replace(expected.find(kRenameLine), kRenameLine.size(), "  renameManifestPackage: com.other.game");
  EXPECT_EQ(test::readRaw(description), expected);
  EXPECT_NE(test::readRaw(projectFile("AndroidManifest.xml")).find("package=\"com.other.game\""),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, PackageDescriptionTest,
    ::testing::Values(
        Description{"AsApktool270WritesIt", asUnpacked},
        Description{"WithCrLfLineEnds", withCrLf}),
    [](const ::testing::TestParamInfo<Description>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::road
