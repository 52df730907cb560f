// Re-brands that edit the package in place: the name, the package and the
// pictures without apktool. The signed package is read with the core's own
// readers and with Debian's aapt, and compared entry by entry with the
// original: only the manifest, the table and the pictures differ.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "tests/cli/CliProgram.h"
#include "tests/support/TestSupport.h"
#include "workspace/package/BinaryXml.h"
#include "workspace/package/ResourceTable.h"
#include "workspace/package/ZipArchive.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

const std::string kRoadLine = "直接修改安装包的清单、资源表和文件（未调用apktool）";

std::map<std::string, Bytes> entries(const fs::path& apk) {
  std::map<std::string, Bytes> out;
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(test::textPath(apk), why);
  EXPECT_TRUE(archive) << apk;
  if (!archive) return out;
  for (const ZipEntry& entry : archive->entries()) out[entry.name] = archive->content(entry).value_or(Bytes("?"));
  return out;
}

// Every attribute of every element, as "element attribute=value".
std::multiset<std::string> manifestAttributes(const Bytes& bytes) {
  std::string why;
  const std::optional<BinaryXml> xml = BinaryXml::parse(bytes, why);
  EXPECT_TRUE(xml) << why;
  std::multiset<std::string> out;
  if (!xml) return out;
  for (const BinaryXmlNode& node : xml->nodes()) {
    if (node.kind != BinaryXmlNode::Kind::StartElement) continue;
    for (const BinaryXmlAttribute& attribute : node.attributes) {
      const std::optional<Text> value = xml->stringValue(attribute);
      out.insert(test::utf8(xml->string(node.name)) + " " + test::utf8(xml->string(attribute.name)) + "=" +
                 (value ? test::utf8(*value) : "#" + std::to_string(attribute.value.data)));
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> strings(const Bytes& table, const char16_t* name) {
  std::string why;
  const std::optional<ResourceTable> parsed = ResourceTable::parse(table, why);
  EXPECT_TRUE(parsed) << why;
  std::vector<std::pair<std::string, std::string>> out;
  if (!parsed) return out;
  for (const ConfigString& value : parsed->strings(*parsed->findId(u"string", name))) {
    out.emplace_back(value.config->qualifiers(), test::utf8(value.text));
  }
  return out;
}

class CliBinaryRoad : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(work.path() / "client"); }

  test::TempDir work;
  CliProgram program;
};

TEST_F(CliBinaryRoad, NamePackageAndPicturesChangeInPlaceAndNothingElse) {
  const fs::path apk = work.path() / "client" / "game.apk";
  fs::copy_file(PENDROK_BINARY_CLIENT_APK, apk);
  const fs::path icon = fs::path(PENDROK_SAMPLE_CHANGES_DIR) / "sample-icon.png";
  const fs::path background = fs::path(PENDROK_SAMPLE_CHANGES_DIR) / "sample-background.png";
  test::writeRaw(work.path() / "brand.ini", "[rebrand]\nappName = Tom's \"Game\" & <1>\npackageName = com.brand.north\n"
                                            "icon = " + utf8Path(icon) + "\nbackground = " + utf8Path(background) +
                                            "\nport = 9001\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find(kRoadLine), std::string::npos) << rebrand.out;
  EXPECT_EQ(rebrand.out.find("开始反编译"), std::string::npos) << rebrand.out;
  EXPECT_NE(rebrand.out.find("已同步修改包名相关标识 4 处：provider 1、permission 3、代码字符串 0"), std::string::npos) << rebrand.out;
  const fs::path signedApk = work.path() / "client" / "game" / "dist" / "new_game.apk";
  ASSERT_TRUE(fs::exists(signedApk));

  {
    SCOPED_TRACE("aapt reads the new package, the name in every language, the launcher's class");
    const CliRun badging = runToolCapturing("aapt", {"dump", "badging", utf8Path(signedApk)});
    ASSERT_EQ(badging.exitStatus, 0) << badging.err;
    for (const char* expected :
         // aapt writes a double quote with a backslash before it.
         {"package: name='com.brand.north'", R"(application-label:'Tom's \"Game\" & <1>')",
          R"(application-label-en:'Tom's \"Game\" & <1>')", R"(application-label-zh-CN:'Tom's \"Game\" & <1>')",
          "launchable-activity: name='com.sample.longcheng.MainActivity'"}) {
      EXPECT_NE(badging.out.find(expected), std::string::npos) << expected << " not in\n" << badging.out;
    }
  }

  const std::map<std::string, Bytes> before = entries(apk);
  const std::map<std::string, Bytes> after = entries(signedApk);
  {
    SCOPED_TRACE("the manifest: the package, absolute class names, moved identifiers; nothing else");
    std::multiset<std::string> expected = manifestAttributes(before.at("AndroidManifest.xml"));
    const std::map<std::string, std::string> changed = {
        {"manifest package=com.sample.longcheng", "manifest package=com.brand.north"},
        {"activity name=.MainActivity", "activity name=com.sample.longcheng.MainActivity"},
        {"service name=GameService", "service name=com.sample.longcheng.GameService"},
        {"service permission=com.sample.longcheng.permission.GAME_PUSH",
         "service permission=com.brand.north.permission.GAME_PUSH"},
        {"permission name=com.sample.longcheng.permission.GAME_PUSH", "permission name=com.brand.north.permission.GAME_PUSH"},
        {"uses-permission name=com.sample.longcheng.permission.GAME_PUSH",
         "uses-permission name=com.brand.north.permission.GAME_PUSH"},
        {"provider authorities=com.sample.longcheng.fileprovider", "provider authorities=com.brand.north.fileprovider"}};
    for (const auto& [old, now] : changed) {
      ASSERT_EQ(expected.erase(old), 1u) << old;
      expected.insert(now);
    }
    EXPECT_EQ(manifestAttributes(after.at("AndroidManifest.xml")), expected);
  }
  {
    SCOPED_TRACE("the table: the name in every configuration, the old name inside other texts");
    const std::string name = "Tom's \"Game\" & <1>";
    using Configs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(strings(after.at("resources.arsc"), u"app_name"), (Configs{{"", name}, {"en", name}, {"zh-rCN", name}}));
    EXPECT_EQ(strings(after.at("resources.arsc"), u"welcome"), (Configs{{"", "欢迎来到" + name}}));
    EXPECT_EQ(strings(after.at("resources.arsc"), u"share_title"), (Configs{{"", name}}));
    EXPECT_EQ(strings(after.at("resources.arsc"), u"styled"), strings(before.at("resources.arsc"), u"styled"));
  }
  {
    SCOPED_TRACE("every other entry keeps its content; the pictures are the new ones");
    const Bytes newIcon = test::readRaw(icon);
    const Bytes newBackground = test::readRaw(background);
    std::set<std::string> names;
    for (const auto& [name, content] : after) {
      if (name.starts_with("META-INF/")) continue;
      names.insert(name);
      if (name == "AndroidManifest.xml" || name == "resources.arsc" || name.starts_with("assets/updatebase/ini/")) {
        continue;
      }
      if (name.find("/ic_launcher.") != std::string::npos) {
        EXPECT_TRUE(content == newIcon) << name;
      } else if (name.find("/myloadingbg.") != std::string::npos) {
        EXPECT_TRUE(content == newBackground) << name;
      } else {
        EXPECT_TRUE(before.count(name) && before.at(name) == content) << name;
      }
    }
    std::set<std::string> original;
    for (const auto& [name, content] : before) {
      if (!name.starts_with("META-INF/")) original.insert(name);
    }
    EXPECT_EQ(names, original);
    EXPECT_NE(after.at("assets/updatebase/ini/autoupdate.ini").find("9001"), std::string::npos);
  }
}

// A client whose code names an identifier that moves with the package goes
// to apktool, which moves the code's string too.
TEST_F(CliBinaryRoad, CodeThatNamesAMovedIdentifierTakesApktoolsRoad) {
  const fs::path apk = work.path() / "client" / "identity.apk";
  fs::copy_file(PENDROK_IDENTITY_CLIENT_APK, apk);
  test::writeRaw(work.path() / "brand.ini", "[rebrand]\npackageName = com.brand.opener\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find("无法直接修改安装包：代码中有随包名改动的字符串（com.example.unlock.fileprovider），改用apktool"),
            std::string::npos)
      << rebrand.out;
  EXPECT_NE(rebrand.out.find("开始反编译"), std::string::npos);
  EXPECT_EQ(rebrand.out.find(kRoadLine), std::string::npos);
}

// A modern client that Debian's packers cannot rebuild (a <queries>
// element, targetSdk 34): a new package all the same.
TEST_F(CliBinaryRoad, AClientApktoolCannotRebuildGetsItsNewPackage) {
  std::ifstream list(fs::path(PENDROK_REAL_PACKAGES_DIR) / "packages.txt");
  std::string line, server;
  while (std::getline(list, line)) {
    if (line.starts_with("appium-uiautomator2-server@") && line.find("androidTest") == std::string::npos) {
      server = line.substr(line.find('\t') + 1);
    }
  }
  if (server.empty()) GTEST_SKIP() << "no real packages: the npm registry could not be reached (fetch_real_packages.py)";
  const fs::path apk = work.path() / "client" / "server.apk";
  fs::copy_file(server, apk);
  test::writeRaw(work.path() / "brand.ini", "[rebrand]\npackageName = com.brand.server\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find(kRoadLine), std::string::npos) << rebrand.out;
  const CliRun badging = runToolCapturing(
      "aapt", {"dump", "badging", utf8Path(work.path() / "client" / "server" / "dist" / "new_server.apk")});
  EXPECT_NE(badging.out.find("package: name='com.brand.server'"), std::string::npos) << badging.out << badging.err;
}

}  // namespace
}  // namespace pendrok::cli_test
