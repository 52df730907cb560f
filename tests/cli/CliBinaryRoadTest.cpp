// Re-brands that edit the package in place: the name, the package and the
// pictures without apktool. The signed package is read with the core's own
// readers and with Debian's aapt, and compared entry by entry with the
// original: only the manifest, the table and the pictures differ.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "road/BinaryRoad.h"
#include "tests/cli/CliProgram.h"
#include "tests/cli/PackageEntries.h"
#include "tests/support/TestSupport.h"
#include "workspace/package/BinaryXml.h"
#include "workspace/package/PackageCopy.h"
#include "workspace/package/ResourceTable.h"
#include "workspace/package/ZipArchive.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

const std::string kRoadLine = "直接修改安装包的清单、资源表和文件（未调用apktool）";

std::map<std::string, Bytes> entries(const fs::path& apk) { return packageEntries(apk); }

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

// The package's manifest, table and compiled XML resources, read as the road
// reads them.
CompiledResources compiledResources(const fs::path& apk) {
  ZipOutcome problem;
  const std::optional<ZipArchive> archive = ZipArchive::open(test::textPath(apk), problem);
  EXPECT_TRUE(archive) << apk;
  Text why;
  std::optional<CompiledResources> resources = archive ? readCompiledResources(*archive, why) : std::nullopt;
  EXPECT_TRUE(resources) << test::utf8(why);
  return resources ? std::move(*resources) : CompiledResources{};
}

// The names of the entries whose content differs between two packages (the
// signature aside), and of those only one of them has.
std::set<std::string> differingEntries(const std::map<std::string, Bytes>& before,
                                       const std::map<std::string, Bytes>& after) {
  std::set<std::string> out;
  for (const auto& [name, content] : after) {
    if (name.starts_with("META-INF/")) continue;
    const auto found = before.find(name);
    if (found == before.end() || found->second != content) out.insert(name);
  }
  for (const auto& [name, content] : before) {
    if (!name.starts_with("META-INF/") && !after.count(name)) out.insert(name);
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

// A provider's authority named through a string (the sync adapter names the
// same string) and a searchable's literal one in res/xml move with the
// package, as on apktool's road, also when the packer shortened every
// resource path (the XML files are found through the table).
TEST_F(CliBinaryRoad, AuthoritiesOfStringsAndCompiledXmlResourcesMoveInPlace) {
  for (const char* client : {PENDROK_LEGACY_CLIENT_APK, PENDROK_SHORT_LEGACY_CLIENT_APK}) {
    SCOPED_TRACE(client);
    const fs::path apk = work.path() / "client" / fs::path(client).filename();
    fs::copy_file(client, apk, fs::copy_options::overwrite_existing);
    test::writeRaw(work.path() / "brand.ini", "[rebrand]\nappName = Tom's Game\npackageName = com.brand.legacy\n");
    const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
    ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
    EXPECT_NE(rebrand.out.find(kRoadLine), std::string::npos) << rebrand.out;
    // What apktool's road reports for this client: the manifest's two
    // authorities (aapt wrote the string's value into the manifest), the
    // searchable's, and the sync adapter's string in two languages.
    EXPECT_NE(rebrand.out.find("已同步修改包名相关标识 5 处：provider 5、permission 0、代码字符串 0"), std::string::npos)
        << rebrand.out;
    EXPECT_NE(rebrand.out.find("检查通过"), std::string::npos) << rebrand.out;
    const fs::path signedApk = apk.parent_path() / apk.stem() / "dist" / ("new_" + apk.filename().string());
    ASSERT_TRUE(fs::exists(signedApk));

    const std::map<std::string, Bytes> after = entries(signedApk);
    using Configs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(strings(after.at("resources.arsc"), u"data_authority"),
              (Configs{{"", "com.brand.legacy.data"}, {"zh-rCN", "com.brand.legacy.data"}}));

    // The compiled XML resources, read with aapt where the table says they are.
    const CompiledResources resources = compiledResources(signedApk);
    ASSERT_EQ(resources.xmlResources.size(), 2u);
    std::string sync, searchable, searchableEntry;
    for (const CompiledXmlResource& resource : resources.xmlResources) {
      const CliRun tree = runToolCapturing("aapt", {"dump", "xmltree", utf8Path(signedApk), resource.entry});
      ASSERT_EQ(tree.exitStatus, 0) << tree.err;
      if (tree.out.find("E: sync-adapter") != std::string::npos) {
        sync = tree.out;
      } else {
        searchable = tree.out;
        searchableEntry = resource.entry;
      }
    }
    EXPECT_NE(sync.find("android:contentAuthority(0x01010290)=@0x7f030001"), std::string::npos) << sync;
    EXPECT_NE(searchable.find(R"(android:searchSuggestAuthority(0x010101d6)="com.brand.legacy.search")"),
              std::string::npos)
        << searchable;
    const CliRun manifest = runToolCapturing("aapt", {"dump", "xmltree", utf8Path(signedApk), "AndroidManifest.xml"});
    for (const char* authority : {R"(android:authorities(0x01010018)="com.brand.legacy.data")",
                                  R"(android:authorities(0x01010018)="com.brand.legacy.search")"}) {
      EXPECT_NE(manifest.out.find(authority), std::string::npos) << authority << " not in\n" << manifest.out;
    }

    // Only the manifest, the table and the searchable's file changed.
    EXPECT_EQ(differingEntries(entries(apk), after),
              (std::set<std::string>{"AndroidManifest.xml", "resources.arsc", searchableEntry}));
  }
}

// A client whose resource paths a packer shortened (res/Ab.png): the name,
// the package and the icon in place, every picture of the icon found
// through the table, nothing else changed.
TEST_F(CliBinaryRoad, AClientWithShortenedResourcePathsIsRebrandedInPlace) {
  const fs::path apk = work.path() / "client" / "short.apk";
  fs::copy_file(PENDROK_SHORT_BINARY_CLIENT_APK, apk);
  const fs::path icon = fs::path(PENDROK_SAMPLE_CHANGES_DIR) / "sample-icon.png";
  test::writeRaw(work.path() / "brand.ini",
                 "[rebrand]\nappName = Short\npackageName = com.brand.shortpath\nicon = " + utf8Path(icon) + "\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find(kRoadLine), std::string::npos) << rebrand.out;
  EXPECT_NE(rebrand.out.find("检查通过"), std::string::npos) << rebrand.out;
  const fs::path signedApk = work.path() / "client" / "short" / "dist" / "new_short.apk";

  ZipOutcome problem;
  const std::optional<ZipArchive> original = ZipArchive::open(test::textPath(apk), problem);
  ASSERT_TRUE(original);
  const std::vector<std::string> iconFiles = iconEntries(compiledResources(apk));
  ASSERT_GE(iconFiles.size(), 2u);
  for (const std::string& name : iconFiles) {
    EXPECT_EQ(name.find("ic_launcher"), std::string::npos) << name << ": the paths are not shortened";
  }

  const std::map<std::string, Bytes> before = entries(apk);
  const std::map<std::string, Bytes> after = entries(signedApk);
  std::set<std::string> expected(iconFiles.begin(), iconFiles.end());
  expected.insert({"AndroidManifest.xml", "resources.arsc"});
  EXPECT_EQ(differingEntries(before, after), expected);
  const Bytes newIcon = test::readRaw(icon);
  for (const std::string& name : iconFiles) EXPECT_TRUE(after.at(name) == newIcon) << name;

  const CliRun badging = runToolCapturing("aapt", {"dump", "badging", utf8Path(signedApk)});
  for (const char* expectedLine : {"package: name='com.brand.shortpath'", "application-label:'Short'",
                                   "launchable-activity: name='com.sample.longcheng.MainActivity'"}) {
    EXPECT_NE(badging.out.find(expectedLine), std::string::npos) << expectedLine << " not in\n" << badging.out;
  }
}

// A compiled XML resource the road cannot read is no file to skip: the road
// says why it cannot edit the package and hands it to apktool.
TEST_F(CliBinaryRoad, ADamagedCompiledXmlResourceIsARefusalWithItsReason) {
  const fs::path apk = work.path() / "client" / "damaged.apk";
  const std::map<std::string, Bytes> original = entries(PENDROK_LEGACY_CLIENT_APK);
  test::writeRaw(work.path() / "searchable.xml", original.at("res/xml/searchable.xml").substr(0, 40));
  PackageCopyPlan plan;
  plan.storedFiles.push_back({"res/xml/searchable.xml", test::textPath(work.path() / "searchable.xml")});
  ASSERT_TRUE(copyPackage(test::u(PENDROK_LEGACY_CLIENT_APK), test::textPath(apk), plan).ok());
  test::writeRaw(work.path() / "brand.ini", "[rebrand]\npackageName = com.brand.legacy\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
  EXPECT_NE(rebrand.out.find("无法直接修改安装包：res/xml/searchable.xml 已损坏（"), std::string::npos) << rebrand.out;
  EXPECT_NE(rebrand.out.find("，改用apktool"), std::string::npos) << rebrand.out;
  EXPECT_EQ(rebrand.out.find(kRoadLine), std::string::npos) << rebrand.out;
}

}  // namespace
}  // namespace pendrok::cli_test
