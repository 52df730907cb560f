// The build of an unpacked project (pendrok-cli build, the window's 编译):
// a project changed only by Pendrok's own changes (unpack, apply) is built
// on the road that edits the package in place, and gives, once signed, what
// rebrand makes of the same change file; any other edit, or a file Pendrok
// writes that is not what its change would write, sends it to apktool with
// the line that names the file; a project unpacked without the kept
// originals goes to apktool as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/cli/CliProgram.h"
#include "tests/cli/PackageEntries.h"
#include "tests/support/TestSupport.h"
#include "package/ZipArchive.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

const std::string kInPlaceLine = "直接修改安装包的清单、资源表和文件（未调用apktool）";
const std::string kOriginals = ".pendrok-originals";

// Every entry's content by name, the signature's files left out.
std::map<std::string, Bytes> entries(const fs::path& apk) {
  return packageEntries(apk, SignatureFiles::LeftOut);
}

void appendText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << text;
}

class CliBuildRoad : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work.path() / "client");
    fs::create_directories(work.path() / "rebrand");
    const fs::path icon = fs::path(PENDROK_SAMPLE_CHANGES_DIR) / "sample-icon.png";
    test::writeRaw(changes, "[rebrand]\nappName = 北境霸业\npackageName = com.brand.north\nicon = " + utf8Path(icon) +
                                "\nhotUpdateIp = update.north.example.com\nport = 9001\n");
  }

  // unpack and apply the change file on a copy of `client`.
  void unpackAndApply(const fs::path& client) {
    fs::copy_file(client, apk);
    const CliRun unpack = program.run({"unpack", utf8Path(apk)});
    ASSERT_EQ(unpack.exitStatus, 0) << unpack.out << unpack.err;
    const CliRun apply = program.run({"apply", utf8Path(apk), utf8Path(changes)});
    ASSERT_EQ(apply.exitStatus, 0) << apply.out << apply.err;
  }

  CliRun build() const { return program.run({"build", utf8Path(apk)}); }

  test::TempDir work;
  CliProgram program;
  fs::path changes = work.path() / "north.ini";
  fs::path apk = work.path() / "client" / "game.apk";
  fs::path project = work.path() / "client" / "game";
};

struct ClientCase {
  const char* name;
  const char* apk;
};
void PrintTo(const ClientCase& client, std::ostream* out) { *out << client.name; }

class CliOwnChangesBuild : public CliBuildRoad, public testing::WithParamInterface<ClientCase> {};

TEST_P(CliOwnChangesBuild, TakesTheInPlaceRoadAndMakesWhatRebrandMakes) {
  ASSERT_NO_FATAL_FAILURE(unpackAndApply(GetParam().apk));
  const fs::path manifest = project / "AndroidManifest.xml";
  const Bytes manifestBefore = test::readRaw(manifest);

  const CliRun built = build();
  ASSERT_EQ(built.exitStatus, 0) << built.out << built.err;
  EXPECT_NE(built.out.find(kInPlaceLine), std::string::npos) << built.out;
  EXPECT_EQ(built.out.find("由apktool编译"), std::string::npos) << built.out;
  // The project keeps what it holds: the build writes only into dist/.
  EXPECT_EQ(test::readRaw(manifest), manifestBefore);
  EXPECT_TRUE(fs::is_directory(project / "smali"));
  EXPECT_TRUE(fs::is_directory(project / kOriginals));
  EXPECT_FALSE(fs::exists(project / "build" / "pendrok-in-place"));
  EXPECT_FALSE(fs::exists(project / "build" / "pendrok-own-changes"));

  const CliRun signedRun = program.run({"sign", utf8Path(apk)});
  ASSERT_EQ(signedRun.exitStatus, 0) << signedRun.out << signedRun.err;
  EXPECT_NE(signedRun.out.find("检查通过"), std::string::npos) << signedRun.out;

  const fs::path original = work.path() / "rebrand" / "game.apk";
  fs::copy_file(GetParam().apk, original);
  const CliRun rebrand = program.run({"rebrand", utf8Path(original), utf8Path(changes)});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  ASSERT_NE(rebrand.out.find(kInPlaceLine), std::string::npos) << rebrand.out;

  const std::map<std::string, Bytes> made = entries(project / "dist" / "new_game.apk");
  const std::map<std::string, Bytes> rebranded = entries(work.path() / "rebrand" / "game" / "dist" / "new_game.apk");
  ASSERT_FALSE(made.empty());
  for (const auto& [name, content] : rebranded) {
    ASSERT_TRUE(made.contains(name)) << name;
    EXPECT_TRUE(made.at(name) == content) << name;
  }
  EXPECT_EQ(made.size(), rebranded.size());
  EXPECT_NE(made.at("assets/updatebase/ini/autoupdate.ini").find("9001"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Clients, CliOwnChangesBuild,
                         testing::Values(ClientCase{"sample", PENDROK_SAMPLE_CLIENT_APK},
                                         ClientCase{"binaryClient", PENDROK_BINARY_CLIENT_APK}),
                         [](const testing::TestParamInfo<ClientCase>& info) { return std::string(info.param.name); });

// A modern client whose resources Debian's packers cannot rebuild: its
// project, changed through Pendrok alone, is built all the same.
TEST_F(CliBuildRoad, AClientApktoolCannotRebuildIsBuiltInPlace) {
  std::ifstream list(fs::path(PENDROK_REAL_PACKAGES_DIR) / "packages.txt");
  std::string line, server;
  while (std::getline(list, line)) {
    if (line.starts_with("appium-uiautomator2-server@") && line.find("androidTest") == std::string::npos) {
      server = line.substr(line.find('\t') + 1);
    }
  }
  if (server.empty()) GTEST_SKIP() << "no real packages: the npm registry could not be reached (fetch_real_packages.py)";
  test::writeRaw(changes, "[rebrand]\npackageName = com.brand.server\n");
  ASSERT_NO_FATAL_FAILURE(unpackAndApply(server));
  const CliRun built = build();
  ASSERT_EQ(built.exitStatus, 0) << built.out << built.err;
  EXPECT_NE(built.out.find(kInPlaceLine), std::string::npos) << built.out;
  const CliRun signedRun = program.run({"sign", utf8Path(apk)});
  ASSERT_EQ(signedRun.exitStatus, 0) << signedRun.out << signedRun.err;
  const CliRun badging = runToolCapturing("aapt", {"dump", "badging", utf8Path(project / "dist" / "new_game.apk")});
  EXPECT_NE(badging.out.find("package: name='com.brand.server'"), std::string::npos) << badging.out << badging.err;
}

// A TV client packed with aapt2, whose first resource type is no attribute:
// aapt cannot rebuild its unpack ("First type is not attr!"), so apktool's
// build of a project with code edited by hand tries aapt2, and says so.
TEST_F(CliBuildRoad, AProjectAaptCannotRebuildIsBuiltWithAapt2) {
  fs::copy_file(PENDROK_AUTHORITY_CLIENT_APK, apk);
  const CliRun unpack = program.run({"unpack", utf8Path(apk)});
  ASSERT_EQ(unpack.exitStatus, 0) << unpack.out << unpack.err;
  appendText(project / "smali/com/example/tvguide/GuideActivity.smali", "# by hand\n");
  const CliRun built = build();
  ASSERT_EQ(built.exitStatus, 0) << built.out << built.err;
  const std::size_t refused = built.out.find("First type is not attr!");
  const std::size_t retried = built.out.find("aapt打包资源失败，改用aapt2重新编译（apktool b --use-aapt2）");
  ASSERT_NE(refused, std::string::npos) << built.out;
  ASSERT_NE(retried, std::string::npos) << built.out;
  EXPECT_LT(refused, retried);
  EXPECT_EQ(built.out.find("编译失败"), std::string::npos) << built.out;
  const CliRun badging = runToolCapturing("aapt", {"dump", "badging", utf8Path(project / "dist" / "game.apk")});
  EXPECT_NE(badging.out.find("package: name='com.example.tvguide'"), std::string::npos) << badging.out << badging.err;
  EXPECT_NE(badging.out.find("application-label:'TV Guide'"), std::string::npos) << badging.out;
}

// An edit of the project after the changes, and the line the build must give.
struct EditCase {
  const char* name;
  void (*edit)(const fs::path& project);
  const char* line;  // empty: no line but apktool's own
  bool builds;       // whether apktool's build succeeds
};
void PrintTo(const EditCase& edit, std::ostream* out) { *out << edit.name; }

const EditCase kEdits[] = {
    {"handEditedCode",
     [](const fs::path& project) { appendText(project / "smali/com/sample/longcheng/MainActivity.smali", "# by hand\n"); },
     "项目中的代码有改动（smali/com/sample/longcheng/MainActivity.smali），由apktool编译", true},
    {"newLayout",
     [](const fs::path& project) {
       fs::create_directories(project / "res/layout");
       test::writeRaw(project / "res/layout/notice.xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<LinearLayout xmlns:android=\"http://schemas.android.com/apk/res/android\"\n"
                      "    android:layout_width=\"match_parent\" android:layout_height=\"match_parent\" />\n");
     },
     "项目中有Pendrok以外的改动（res/layout/notice.xml），由apktool编译", true},
    {"extraStringInStringsXml",
     [](const fs::path& project) {
       const fs::path strings = project / "res/values/strings.xml";
       std::string text = test::readRaw(strings);
       text.insert(text.find("</resources>"), "    <string name=\"notice\">北境</string>\n");
       test::writeRaw(strings, text);
     },
     "项目中有Pendrok以外的改动（res/values/strings.xml），由apktool编译", true},
    {"oneIconDensityOtherThanTheChange",
     [](const fs::path& project) {
       fs::copy_file(project / "res/drawable-mdpi/myloadingbg.png", project / "res/drawable-hdpi/ic_launcher.png",
                     fs::copy_options::overwrite_existing);
     },
     "项目中有Pendrok以外的改动（res/drawable-hdpi/ic_launcher.png），由apktool编译", true},
    {"recordWithoutOriginals", [](const fs::path& project) { fs::remove_all(project / kOriginals); }, "", true},
    // A kept copy that is no longer what the unpack gave cannot vouch for
    // anything, even when it agrees with the project.
    {"keptCopyEditedLikeTheProject",
     [](const fs::path& project) {
       for (const fs::path& strings : {project / "res/values/strings.xml", project / kOriginals / "res/values/strings.xml"}) {
         std::string text = test::readRaw(strings);
         text.insert(text.find("</resources>"), "    <string name=\"notice\">北境</string>\n");
         test::writeRaw(strings, text);
       }
     },
     "", true},
    {"brokenLayout",
     [](const fs::path& project) {
       fs::create_directories(project / "res/layout");
       test::writeRaw(project / "res/layout/broken.xml", "<LinearLayout");
     },
     "项目中有Pendrok以外的改动（res/layout/broken.xml），由apktool编译", false},
};

class CliOtherEditsBuild : public CliBuildRoad, public testing::WithParamInterface<EditCase> {};

TEST_P(CliOtherEditsBuild, GoToApktoolWithTheLineThatNamesTheFile) {
  ASSERT_NO_FATAL_FAILURE(unpackAndApply(PENDROK_SAMPLE_CLIENT_APK));
  GetParam().edit(project);
  const CliRun built = build();
  EXPECT_EQ(built.out.find(kInPlaceLine), std::string::npos) << built.out;
  if (*GetParam().line) {
    EXPECT_NE(built.out.find(GetParam().line), std::string::npos) << built.out;
  } else {
    EXPECT_EQ(built.out.find("由apktool编译"), std::string::npos) << built.out;
  }
  const std::string hint = "apktool未能编译此项目；项目中设置的改动可不经apktool直接写入原安装包：pendrok-cli rebrand " +
                           utf8Path(apk) + " <改动文件>";
  if (!GetParam().builds) {
    EXPECT_EQ(built.exitStatus, 1) << built.out << built.err;
    const std::size_t at = built.out.find(hint);
    EXPECT_NE(at, std::string::npos) << built.out;
    EXPECT_EQ(built.out.find(hint, at + 1), std::string::npos) << "said once\n" << built.out;
    return;
  }
  ASSERT_EQ(built.exitStatus, 0) << built.out << built.err;
  EXPECT_EQ(built.out.find(hint), std::string::npos) << built.out;
  // apktool's package holds the changes, and nothing of the kept originals.
  const std::map<std::string, Bytes> made = entries(project / "dist" / "game.apk");
  EXPECT_NE(made.at("assets/updatebase/ini/autoupdate.ini").find("9001"), std::string::npos);
  for (const auto& [name, content] : made) EXPECT_EQ(name.find(kOriginals), std::string::npos) << name;
  const CliRun badging = runToolCapturing("aapt", {"dump", "badging", utf8Path(project / "dist" / "game.apk")});
  EXPECT_NE(badging.out.find("package: name='com.brand.north'"), std::string::npos) << badging.out;
}

INSTANTIATE_TEST_SUITE_P(Edits, CliOtherEditsBuild, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::cli_test
