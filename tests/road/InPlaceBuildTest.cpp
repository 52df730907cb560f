// The window's 编译 after the operator's own changes through the form: the
// road that edits the package in place, one line saying so, the project left
// as it was; 签名 then signs it and checks it against the package the
// project was unpacked from. A hand edit afterwards sends the build to
// apktool with the line naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "road/inplace/BinaryRoad.h"
#include "tests/road/ProgramDirectory.h"
#include "tests/road/RoadForm.h"
#include "tests/support/TestSupport.h"
#include "package/ZipArchive.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

const Text kBuildStart = u"\r\n开始编译……\r\n";
const Text kCompleted = u"\r\n==========完成==========\r\n";
// The window's line naming the package a build wrote.
Text builtLine(const std::filesystem::path& package) {
  return u"\r\n已生成未签名的安装包：" + test::textPath(package) + u"\r\n";
}

std::map<std::string, Bytes> contents(const fs::path& package) {
  ZipOutcome why;
  const std::optional<ZipArchive> archive = ZipArchive::open(test::textPath(package), why);
  if (!archive) throw std::runtime_error("cannot read " + package.string());
  std::map<std::string, Bytes> entries;
  for (const ZipEntry& entry : archive->entries()) entries[entry.name] = archive->content(entry).value_or(Bytes("?"));
  return entries;
}

class WindowInPlaceBuild : public testing::Test {
 protected:
  void SetUp() override { fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk); }

  Text pressAndWait(TextView button) {
    const std::size_t mark = road.logMark();
    EXPECT_TRUE(road.press(button));
    road.waitForJobs();
    EXPECT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(road.logSince(mark));
    return road.logSince(mark);
  }

  test::TempDir work;
  ProgramDirectory programDirectory;
  RoadForm road{programDirectory};
  fs::path apk = work.path() / "client.apk";
  fs::path project = work.path() / "client";
  fs::path picked = work.path() / "icon.png";
};

TEST_F(WindowInPlaceBuild, TheOperatorsChangesAreBuiltInPlaceUntilAHandEdit) {
  ASSERT_TRUE(road.unpack(test::textPath(apk))) << test::utf8(road.log());
  road.type(u"编辑框EX_app名称", u"北境霸业");
  road.type(u"编辑框EX_包名", u"com.brand.north");
  ASSERT_TRUE(road.press(u"按钮EX_名称包名修改"));
  test::writeRaw(picked, test::readRaw(project / "res/drawable-mdpi/myloadingbg.png"));
  road.pick(u"按钮EX_图标选择", test::textPath(picked));
  ASSERT_TRUE(road.press(u"按钮EX_图标修改"));
  road.type(u"编辑框EX_端口", u"9100");
  ASSERT_TRUE(road.press(u"按钮EX_热更修改"));
  const Bytes manifest = test::readRaw(project / "AndroidManifest.xml");

  EXPECT_EQ(pressAndWait(u"按钮EX_编译"),
            kBuildStart + Text(kBinaryRoadLine) + kCompleted + builtLine(project / "dist" / "client.apk"));
  EXPECT_EQ(test::readRaw(project / "AndroidManifest.xml"), manifest);
  const Text signing = pressAndWait(u"按钮EX_签名");
  EXPECT_NE(signing.find(u"\r\n检查通过\r\n"), Text::npos) << test::utf8(signing);
  const std::map<std::string, Bytes> made = contents(project / "dist" / "new_client.apk");
  EXPECT_EQ(made.at("res/drawable-hdpi-v4/ic_launcher.png"), test::readRaw(picked));
  EXPECT_NE(made.at("assets/updatebase/ini/autoupdate.ini").find("9100"), std::string::npos);

  // A string the operator adds by hand: apktool builds, and the package has it.
  const fs::path strings = project / "res/values/strings.xml";
  std::string text = test::readRaw(strings);
  text.insert(text.find("</resources>"), "    <string name=\"notice\">北境</string>\n");
  test::writeRaw(strings, text);
  const Text log = pressAndWait(u"按钮EX_编译");
  EXPECT_TRUE(log.starts_with(kBuildStart + u"\r\n项目中有Pendrok以外的改动（res/values/strings.xml），由apktool编译\r\n"))
      << test::utf8(log);
  EXPECT_EQ(log.find(Text(kBinaryRoadLine)), Text::npos);
  EXPECT_TRUE(log.ends_with(kCompleted + builtLine(project / "dist" / "client.apk"))) << test::utf8(log);
  const Text resigning = pressAndWait(u"按钮EX_签名");
  EXPECT_NE(resigning.find(u"\r\n检查通过\r\n"), Text::npos) << test::utf8(resigning);
}

}  // namespace
}  // namespace pendrok::road
