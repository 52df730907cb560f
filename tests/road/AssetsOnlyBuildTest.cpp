// The window's build of a project changed only under assets/ since its
// unpack: the package it was unpacked from, with the changed asset files in
// their places, those the operator removed left out and new ones added; no
// apktool. Once anything else changes, apktool builds it again. On the sample
// and on the sample with stored asset bundles, as a game's client carries
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/Process.h"
#include "road/AssetsOnlyRoad.h"
#include "tests/road/ProgramDirectory.h"
#include "tests/road/RoadForm.h"
#include "tests/support/TestSupport.h"
#include "package/ZipArchive.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

const Text kCompleted = u"\r\n==========完成==========\r\n";
// The window's line naming the package a build wrote.
Text builtLine(const fs::path& package) { return u"\r\n已生成未签名的安装包：" + test::textPath(package) + u"\r\n"; }
const Text kBuildStart = u"\r\n开始编译……\r\n";

// Every entry's content by name.
std::map<std::string, std::string> contents(const fs::path& package) {
  ZipOutcome why;
  const std::optional<ZipArchive> archive = ZipArchive::open(test::textPath(package), why);
  if (!archive) throw std::runtime_error("cannot read " + package.string());
  std::map<std::string, std::string> entries;
  for (const ZipEntry& entry : archive->entries()) {
    const std::optional<Bytes> content = archive->content(entry);
    if (!content) throw std::runtime_error("cannot read " + entry.name);
    entries[entry.name] = *content;
  }
  return entries;
}

// The program's exit code; -1 when it could not be started.
int run(const std::vector<std::string>& argv) {
  platform::ProcessSpec spec;
  spec.program = test::u(argv.front());
  for (std::size_t i = 1; i < argv.size(); ++i) spec.arguments.push_back(test::u(argv[i]));
  const platform::ProcessOutcome outcome = platform::runProcess(spec, [](BytesView) {});
  return outcome.ran ? outcome.exitCode : -1;
}

struct ClientCase {
  const char* name;
  int bundleMegabytes;  // 0: the sample as it is
};

// The case by its name in the tests' names.
void PrintTo(const ClientCase& client, std::ostream* out) { *out << client.name; }

class WindowAssetsOnlyBuild : public testing::TestWithParam<ClientCase> {
 protected:
  void SetUp() override {
    if (GetParam().bundleMegabytes == 0) {
      fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
    } else {
      ASSERT_EQ(run({"python3", PENDROK_GAME_CLIENT_MAKER, PENDROK_SAMPLE_CLIENT_APK, apk.string(),
                     std::to_string(GetParam().bundleMegabytes), "4"}),
                0);
    }
    // An old signature, which the new package must not keep.
    ASSERT_EQ(run({"python3", "-c",
                   "import sys, zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1], 'a') as z:\n"
                   "    z.writestr('META-INF/OLD.SF', 'old signature')\n",
                   apk.string()}),
              0);
  }

  Text build() {
    const std::size_t mark = road.logMark();
    EXPECT_TRUE(road.press(u"按钮EX_编译"));
    road.waitForJobs();
    EXPECT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(road.logSince(mark));
    return road.logSince(mark);
  }

  test::TempDir work;
  ProgramDirectory programDirectory;
  RoadForm road{programDirectory};
  fs::path apk = work.path() / "client.apk";
  fs::path project = work.path() / "client";
  fs::path signedApk = project / "dist" / "new_client.apk";
};

TEST_P(WindowAssetsOnlyBuild, CopiesThePackageItCameFromUntilSomethingElseChanges) {
  ASSERT_TRUE(road.unpack(test::textPath(apk))) << test::utf8(road.log());
  road.type(u"编辑框EX_热更ip", u"update.north.example.com");
  road.type(u"编辑框EX_端口", u"9100");
  ASSERT_TRUE(road.press(u"按钮EX_热更修改"));
  road.type(u"编辑框EX_版本号", u"3.1.0");
  ASSERT_TRUE(road.press(u"按钮EX_版本号"));
  // The operator's own edits in the project's assets.
  test::writeRaw(project / "assets/notice/welcome.txt", "welcome to the north");
  fs::remove(project / "assets/sound/video/login.mp4");

  EXPECT_EQ(build(), kBuildStart + Text(kAssetsOnlyRoadLine) + kCompleted + builtLine(project / "dist" / "client.apk"));
  road.press(u"按钮EX_签名");
  road.waitForJobs();
  ASSERT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(road.log());

  const std::map<std::string, std::string> original = contents(apk);
  const std::map<std::string, std::string> made = contents(signedApk);
  const std::set<std::string> written{"assets/updatebase/ini/autoupdate.ini", "assets/updatebase/ini/myupdate.ini",
                                      "assets/version.dat", "assets/notice/welcome.txt"};
  for (const auto& [name, content] : original) {
    if (name.starts_with("META-INF/") || written.contains(name)) continue;
    if (name == "assets/sound/video/login.mp4") {
      EXPECT_FALSE(made.contains(name));
      continue;
    }
    ASSERT_TRUE(made.contains(name)) << name;
    EXPECT_EQ(made.at(name), content) << name;
  }
  for (const std::string& name : written) {
    ASSERT_TRUE(made.contains(name)) << name;
    EXPECT_EQ(made.at(name), test::readRaw(project / name)) << name;
  }
  EXPECT_EQ(made.at("assets/version.dat"), "3.1.0");
  EXPECT_FALSE(made.contains("META-INF/OLD.SF"));

  // A change outside assets/: apktool builds the project, and the package
  // holds the asset changes as well.
  road.type(u"编辑框EX_SDK域名", u"sdk.north.example.com");
  ASSERT_TRUE(road.press(u"按钮EX_SDK域名修改"));
  const Text log = build();
  EXPECT_EQ(log.find(Text(kAssetsOnlyRoadLine)), Text::npos) << test::utf8(log);
  EXPECT_TRUE(log.starts_with(kBuildStart) && log.ends_with(kCompleted + builtLine(project / "dist" / "client.apk")))
      << test::utf8(log);
  road.press(u"按钮EX_签名");
  road.waitForJobs();
  ASSERT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(road.log());
  const std::map<std::string, std::string> rebuilt = contents(signedApk);
  EXPECT_EQ(rebuilt.at("assets/version.dat"), "3.1.0");
  EXPECT_EQ(rebuilt.at("assets/notice/welcome.txt"), "welcome to the north");
  EXPECT_FALSE(rebuilt.contains("assets/sound/video/login.mp4"));
}

// A package replaced since the unpack is not the one the project came from:
// apktool builds.
TEST_P(WindowAssetsOnlyBuild, APackageReplacedSinceTheUnpackLeavesTheBuildToApktool) {
  ASSERT_TRUE(road.unpack(test::textPath(apk))) << test::utf8(road.log());
  road.type(u"编辑框EX_版本号", u"3.1.0");
  ASSERT_TRUE(road.press(u"按钮EX_版本号"));
  fs::last_write_time(apk, fs::last_write_time(apk) + std::chrono::seconds(5));

  const Text log = build();
  EXPECT_EQ(log.find(Text(kAssetsOnlyRoadLine)), Text::npos) << test::utf8(log);
  road.press(u"按钮EX_签名");
  road.waitForJobs();
  ASSERT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(road.log());
  EXPECT_EQ(contents(signedApk).at("assets/version.dat"), "3.1.0");
}

INSTANTIATE_TEST_SUITE_P(Clients, WindowAssetsOnlyBuild,
                         testing::Values(ClientCase{"sample", 0}, ClientCase{"withBundles", 24}),
                         [](const testing::TestParamInfo<ClientCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::road
