// Changes that cannot be made: the file is missing, its anchor is missing, the
// remembered old value is not there, or the typed package name is none. Each
// is reported as a failure (a log line or the error box) and leaves every
// file of the project as it was; none is created.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fixtures/SampleClient.h"
#include "tests/road/UnpackedSample.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

const char kIniDirectory[] = "assets/updatebase/ini";
const char kCreatorClass[] = "smali/com/lh/cn/NdlhAPICreator.smali";

// The first `count` lines of a text whose lines end in LF, with their line ends.
std::string firstLines(const std::string& text, int count) {
  std::size_t end = 0;
  for (int line = 0; line < count; ++line) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

class RefusedChangeTest;

struct RefusedChange {
  const char* name;
  // What the project or the form holds before the click, and what the operator typed.
  std::function<void(RefusedChangeTest&)> arrange;
  const char16_t* button;
  Text reported;  // appended to the log; "@{file}" and "@work{file}" stand for the full path of a project's or work file
  bool errorBox = false;  // the box "读取文件出错" as well as the line
  // Files that the click may change after all (the other half of a two-part change).
  std::vector<std::string> changes = {};
};

void PrintTo(const RefusedChange& change, std::ostream* out) { *out << change.name; }

class RefusedChangeTest : public UnpackedSampleTest, public ::testing::WithParamInterface<RefusedChange> {
 public:
  void remove(const std::string& relative) { fs::remove_all(projectFile(relative)); }
  void write(const std::string& relative, const std::string& content) {
    test::writeRaw(projectFile(relative), content);
  }
  std::string read(const std::string& relative) { return test::readRaw(projectFile(relative)); }
  void type(TextView editBox, const Text& text) { road->type(editBox, text); }
  // Picks a file of the work directory, written with `content`, through a picker button.
  void pickWritten(TextView picker, const std::string& name, const std::string& content) {
    test::writeRaw(work.path() / name, content);
    road->pick(picker, test::textPath(work.path() / name));
  }
  Text workFile(const std::string& name) const { return test::textPath(work.path() / name); }
  MainForm& mainForm() { return road->form(); }
};

TEST_P(RefusedChangeTest, IsReportedAndLeavesEveryFileAsItWas) {
  const RefusedChange& change = GetParam();
  change.arrange(*this);
  const TreeSnapshot before = projectSnapshot();
  const Text appNameBefore = road->form().currentAppName();
  const Text registrationBefore = road->form().currentRegistrationAddress();
  const std::size_t mark = road->logMark();

  ASSERT_TRUE(road->press(change.button));

  Text reported = withProjectPaths(change.reported);
  for (std::size_t at = reported.find(u"@work{"); at != Text::npos; at = reported.find(u"@work{")) {
    const std::size_t close = reported.find(u'}', at);
    reported.replace(at, close + 1 - at, workFile(test::utf8(reported.substr(at + 6, close - at - 6))));
  }
  EXPECT_EQ(road->logSince(mark), reported);
  if (change.errorBox) {
    ASSERT_EQ(road->messageBoxes().size(), 1u);
    EXPECT_EQ(road->messageBoxes()[0].caption, u"错误");
    EXPECT_EQ(road->messageBoxes()[0].message, u"读取文件出错");
    EXPECT_EQ(road->messageBoxes()[0].buttons, u"确认");
  } else {
    EXPECT_TRUE(road->messageBoxes().empty());
  }
  std::vector<std::string> expected;
  for (const std::string& file : change.changes) expected.push_back("changed: " + file);
  EXPECT_EQ(differences(before, projectSnapshot()), expected);
  // The remembered values move on only with a change that was made.
  EXPECT_EQ(road->form().currentRegistrationAddress(), registrationBefore);
  EXPECT_EQ(road->form().currentAppName(), appNameBefore);
}

// The operator types a new name together with a package name that is none.
const Text kNotAPackageName = u"不是有效的包名（至少两段，以点分隔，每段以字母开头，只含字母、数字和下划线）";
const Text kAutoUpdateMissing = u"找不到文件 @{assets/updatebase/ini/autoupdate.ini}";

RefusedChange invalidPackage(const char* name, const char16_t* package) {
  return {name,
          [package](RefusedChangeTest& fixture) {
            fixture.type(u"编辑框EX_app名称", u"新名字");
            fixture.type(u"编辑框EX_包名", package);
          },
          u"按钮EX_名称包名修改",
          u"\r\n应用名字修改失败：“" + Text(package) + u"”" + kNotAPackageName + u"，名字与包名都未修改\r\n\r\n应用包修改失败：“" +
              Text(package) + u"”" + kNotAPackageName + u"\r\n"};
}

// The operator types a new server together with a port that is none.
RefusedChange invalidPort(const char* name, const char16_t* port) {
  return {name,
          [port](RefusedChangeTest& fixture) {
            fixture.type(u"编辑框EX_热更ip", u"new.update.cn");
            fixture.type(u"编辑框EX_端口", port);
          },
          u"按钮EX_热更修改",
          u"\r\n热更端口修改失败：端口须是 1 到 65535 之间的数字（" + Text(port) + u"），热更ip和热更端口都未修改\r\n"};
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RefusedChangeTest,
    ::testing::Values(
        RefusedChange{"HotUpdateServerWithoutIniDirectory", [](auto& fixture) { fixture.remove(kIniDirectory); },
                      u"按钮EX_热更修改",
                      u"\r\n热更ip修改失败：" + kAutoUpdateMissing + u"\r\n\r\n热更端口修改失败：" + kAutoUpdateMissing + u"\r\n"},
        RefusedChange{"PatchAddressWithoutIniDirectory", [](auto& fixture) { fixture.remove(kIniDirectory); },
                      u"按钮EX_补丁地址修改", u"\r\n补丁地址修改失败：" + kAutoUpdateMissing + u"\r\n"},
        RefusedChange{"BackupIpWithoutIniDirectory", [](auto& fixture) { fixture.remove(kIniDirectory); },
                      u"按钮EX_备用IP", u"\r\n备用热更IP修改失败：" + kAutoUpdateMissing + u"\r\n"},
        RefusedChange{"BackupAddressWithoutIniDirectory", [](auto& fixture) { fixture.remove(kIniDirectory); },
                      u"按钮EX_备用地址", u"\r\n备用补丁地址修改失败：" + kAutoUpdateMissing + u"\r\n"},
        RefusedChange{"VersionWithoutVersionFile",
                      [](auto& fixture) {
                        fixture.remove("assets/version.dat");
                        fixture.type(u"编辑框EX_版本号", u"2.0.0");
                      },
                      u"按钮EX_版本号", u"\r\n版本号修改失败：找不到文件 @{assets/version.dat}\r\n"},
        RefusedChange{"RegistrationAddressWithoutCurrentAddress",
                      [](auto& fixture) {
                        fixture.mainForm().setCurrentRegistrationAddress(u"");
                        fixture.type(u"编辑框EX_注册地址", u"https://reg.example.cn/");
                      },
                      u"按钮EX_注册地址修改",
                      u"\r\n注册地址修改失败：@{smali/com/nd/commplatform/constant/Constant.smali} 中找不到要替换的原值\r\n"},
        RefusedChange{"RegistrationAddressNotInTheClass",
                      [](auto& fixture) {
                        fixture.mainForm().setCurrentRegistrationAddress(u"http://elsewhere.cn/register");
                        fixture.type(u"编辑框EX_注册地址", u"https://reg.example.cn/");
                      },
                      u"按钮EX_注册地址修改",
                      u"\r\n注册地址修改失败：@{smali/com/nd/commplatform/constant/Constant.smali} 中找不到要替换的原值\r\n"},
        RefusedChange{"RegistrationAddressWithoutTheClass",
                      [](auto& fixture) {
                        fixture.remove("smali/com/nd/commplatform/constant/Constant.smali");
                        fixture.type(u"编辑框EX_注册地址", u"https://reg.example.cn/");
                      },
                      u"按钮EX_注册地址修改",
                      u"\r\n注册地址修改失败：找不到文件 @{smali/com/nd/commplatform/constant/Constant.smali}\r\n"},
        // A client whose <application> has no label has no name to change;
        // the package half, with the package the project already has, is nothing to change.
        RefusedChange{"AppNameWithoutLabel",
                      [](auto& fixture) {
                        std::string manifest = fixture.read("AndroidManifest.xml");
                        const std::string label = " android:label=\"@string/app_name\"";
                        fixture.write("AndroidManifest.xml", manifest.erase(manifest.find(label), label.size()));
                        fixture.type(u"编辑框EX_app名称", u"新名字");
                      },
                      u"按钮EX_名称包名修改",
                      u"\r\n应用名字修改失败：@{AndroidManifest.xml} 的 <application> 没有 android:label\r\n"},
        // The name half, with the name the project already has, is nothing to change.
        RefusedChange{"PackageWithoutRenameKey",
                      [](auto& fixture) {
                        std::string description = fixture.read("apktool.yml");
                        const std::string line = std::string(sample_client::kRenameManifestPackageLine) + "\n";
                        fixture.write("apktool.yml", description.erase(description.find(line), line.size()));
                        fixture.type(u"编辑框EX_包名", u"com.other.game");
                      },
                      u"按钮EX_名称包名修改", u"\r\n应用包修改失败：@{apktool.yml} 中没有 renameManifestPackage 一行\r\n"},
        // An empty name would leave the launcher showing none and cut the
        // old name from every text: neither half is made.
        RefusedChange{"AppNameEmpty",
                      [](auto& fixture) {
                        fixture.type(u"编辑框EX_app名称", u"");
                        fixture.type(u"编辑框EX_包名", u"com.other.game");
                      },
                      u"按钮EX_名称包名修改", u"\r\n应用名字修改失败：名字不能为空，应用名字和应用包都未修改\r\n"},
        invalidPort("PortOfLetters", u"abc"),
        invalidPort("PortZero", u"0"),
        invalidPort("PortAboveTheRange", u"65536"),
        invalidPort("PortNegative", u"-1"),
        invalidPort("PortWithABlank", u"90 01"),
        invalidPort("PortWithALineBreak", u"9001\r\n"),
        invalidPort("PortEmpty", u""),
        // A picture that is none would ship as an icon Android cannot show.
        RefusedChange{"IconThatIsNoPicture",
                      [](auto& fixture) { fixture.pickWritten(u"按钮EX_图标选择", "notes.png", "no picture\n"); },
                      u"按钮EX_图标修改", u"\r\n修改图标失败：@work{notes.png} 不是图片（PNG、JPEG 或 WebP）\r\n"},
        RefusedChange{"BackgroundThatIsNoPicture",
                      [](auto& fixture) { fixture.pickWritten(u"按钮EX_背景选择", "bg.png", "GIF89a"); },
                      u"按钮EX_背景修改", u"\r\n修改背景失败：@work{bg.png} 不是图片（PNG、JPEG 或 WebP）\r\n"},
        invalidPackage("PackageWithAQuote", u"com.sample\"x=\"y"),
        invalidPackage("PackageWithABlank", u"com.sample game"),
        invalidPackage("PackageOfOneSegment", u"longcheng"),
        invalidPackage("PackageSegmentStartingWithADigit", u"com.1sample.game"),
        RefusedChange{"SdkDomainInAClassOneLineTooShort",
                      [](auto& fixture) {
                        const std::string whole = fixture.read(kCreatorClass);
                        fixture.write(kCreatorClass, firstLines(whole, sample_client::kSdkDomainLine - 1));
                      },
                      u"按钮EX_SDK域名修改", u"\r\nSDK域名修改失败：@{smali/com/lh/cn/NdlhAPICreator.smali} 没有第 738 行\r\n", true},
        RefusedChange{"SdkDomainInAClassWithoutLineEnds",
                      [](auto& fixture) { fixture.write(kCreatorClass, ".class public Lcom/lh/cn/NdlhAPICreator;"); },
                      u"按钮EX_SDK域名修改", u"\r\nSDK域名修改失败：@{smali/com/lh/cn/NdlhAPICreator.smali} 没有第 738 行\r\n", true},
        RefusedChange{"SdkDomainInAnEmptyClass", [](auto& fixture) { fixture.write(kCreatorClass, ""); },
                      u"按钮EX_SDK域名修改", u"\r\nSDK域名修改失败：@{smali/com/lh/cn/NdlhAPICreator.smali} 没有第 738 行\r\n", true},
        RefusedChange{"SdkDomainWithoutTheClass", [](auto& fixture) { fixture.remove(kCreatorClass); },
                      u"按钮EX_SDK域名修改",
                      u"\r\nSDK域名修改失败：找不到文件 @{smali/com/lh/cn/NdlhAPICreator.smali}\r\n", true}),
    [](const ::testing::TestParamInfo<RefusedChange>& info) { return std::string(info.param.name); });

// The ends of the range are ports: the server and the port are written.
using PortChangeTest = UnpackedSampleTest;

TEST_F(PortChangeTest, TheEndsOfTheRangeAreWritten) {
  for (const char16_t* port : {u"1", u"65535"}) {
    road->type(u"编辑框EX_热更ip", u"new.update.cn");
    road->type(u"编辑框EX_端口", port);
    const std::size_t mark = road->logMark();
    ASSERT_TRUE(road->press(u"按钮EX_热更修改"));
    const std::string log = test::utf8(road->logSince(mark));
    EXPECT_EQ(log.find("失败"), std::string::npos) << log;
    const std::string ini = test::readRaw(projectFile(std::string(kIniDirectory) + "/autoupdate.ini"));
    EXPECT_NE(ini.find("port1=" + test::utf8(port) + "\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("server1=new.update.cn"), std::string::npos) << ini;
  }
}

}  // namespace
}  // namespace pendrok::road
