// Re-brands that edit the package in place: the name, the package and the
// pictures without apktool. The signed package is read with the core's own
// readers and with Debian's aapt, and compared entry by entry with the
// original: only the manifest, the table and the pictures differ.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "road/inplace/BinaryRoad.h"
#include "road/inplace/CodeConstants.h"
#include "tests/cli/CliProgram.h"
#include "tests/cli/PackageEntries.h"
#include "tests/support/TestSupport.h"
#include "package/BinaryXml.h"
#include "package/DexCode.h"
#include "package/DexFile.h"
#include "package/PackageCopy.h"
#include "package/ResourceTable.h"
#include "package/ZipArchive.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

// Printed when the package is edited in place. The tests tell which road a run took by this line's
// presence or absence, so a change to the program's wording must be made here too.
const std::string kRoadLine = "直接修改安装包的清单、资源表和文件（未调用apktool）";

// The map may hold the signature's files as well, so the callers here pass over names that begin
// with META-INF/ before they compare.
std::map<std::string, Bytes> entries(const fs::path& apk) { return packageEntries(apk); }

// Every attribute of every element, as "element attribute=value".
std::multiset<std::string> manifestAttributes(const Bytes& bytes) {
  // A manifest that does not parse is recorded as a failure with its reason and gives an empty
  // set, so the caller's comparison still runs instead of dereferencing an empty optional.
  std::string why;
  const std::optional<BinaryXml> xml = BinaryXml::parse(bytes, why);
  EXPECT_TRUE(xml) << why;
  // A multiset, because the same text can occur more than once: two elements of one kind with
  // equal attributes must count as two, or the loss of one would go unnoticed.
  std::multiset<std::string> out;
  if (!xml) return out;
  for (const BinaryXmlNode& node : xml->nodes()) {
    if (node.kind != BinaryXmlNode::Kind::StartElement) continue;
    for (const BinaryXmlAttribute& attribute : node.attributes) {
      const std::optional<Text> value = xml->stringValue(attribute);
      // The namespace prefix is left out, so android:name on an activity reads "activity
      // name=...". A value without a string is written as # and its raw data in decimal: data 34
      // gives "#34".
      out.insert(test::utf8(xml->string(node.name)) + " " + test::utf8(xml->string(attribute.name)) + "=" +
                 (value ? test::utf8(*value) : "#" + std::to_string(attribute.value.data)));
    }
  }
  return out;
}

// The texts of one string resource as pairs of configuration qualifiers and UTF-8 text, in the
// order the table gives them. The default configuration has empty qualifiers, so app_name begins
// with {"", ...}, followed by "en" and "zh-rCN".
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
  // The resources are read only from an archive that opened. Otherwise the optional stays empty, a
  // second failure is recorded, and the caller receives an empty CompiledResources, which its own
  // size check then rejects.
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
    // The test for a missing name comes first: it keeps the end iterator from being dereferenced,
    // and it puts entries that only the new package has into the result.
    if (found == before.end() || found->second != content) out.insert(name);
  }
  // The first pass walks only the new package, so an entry that was dropped shows up only here.
  // Entries present in both were already compared above.
  for (const auto& [name, content] : before) {
    if (!name.starts_with("META-INF/") && !after.count(name)) out.insert(name);
  }
  return out;
}

class CliBinaryRoad : public testing::Test {
 protected:
  // copy_file does not create missing folders, so client/ has to exist before a test puts its
  // package there.
  void SetUp() override { fs::create_directories(work.path() / "client"); }

  // GoogleTest builds a new fixture for each test, so each starts with its own folder and no
  // project left by another. Members are destroyed in reverse order, so the folder outlives the
  // program object.
  test::TempDir work;
  CliProgram program;
};

// One run with every kind of change at once, checked from three sides: aapt's view of the signed
// package, the decoded manifest and table, and the raw content of the remaining entries.
TEST_F(CliBinaryRoad, NamePackageAndPicturesChangeInPlaceAndNothingElse) {
  const fs::path apk = work.path() / "client" / "game.apk";
  fs::copy_file(PENDROK_BINARY_CLIENT_APK, apk);
  const fs::path icon = fs::path(PENDROK_SAMPLE_CHANGES_DIR) / "sample-icon.png";
  const fs::path background = fs::path(PENDROK_SAMPLE_CHANGES_DIR) / "sample-background.png";
  // The name holds an apostrophe, double quotes, an ampersand and angle brackets, which are
  // special in XML text. It must arrive in the table literally, neither escaped nor cut.
  test::writeRaw(work.path() / "brand.ini", "[rebrand]\nappName = Tom's \"Game\" & <1>\npackageName = com.brand.north\n"
                                            "icon = " + utf8Path(icon) + "\nbackground = " + utf8Path(background) +
                                            "\nport = 9001\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find(kRoadLine), std::string::npos) << rebrand.out;
  EXPECT_EQ(rebrand.out.find("开始反编译"), std::string::npos) << rebrand.out;
  // The four places are the provider's authority and three uses of GAME_PUSH: the service's
  // permission attribute, the permission declaration and the uses-permission. The same four appear
  // in the map of changed attributes below.
  EXPECT_NE(rebrand.out.find("已同步修改包名相关标识 4 处：provider 1、permission 3、代码字符串 0"), std::string::npos) << rebrand.out;
  const fs::path signedApk = work.path() / "client" / "game" / "dist" / "new_game.apk";
  ASSERT_TRUE(fs::exists(signedApk));

  {
    SCOPED_TRACE("aapt reads the new package, the name in every language, the launcher's class");
    const CliRun badging = runToolCapturing("aapt", {"dump", "badging", utf8Path(signedApk)});
    ASSERT_EQ(badging.exitStatus, 0) << badging.err;
    // The launcher's class keeps the old package prefix although the package is renamed: the code
    // is not touched, so the class still has its old name.
    for (const char* expected :
         // aapt writes a double quote with a backslash before it.
         {"package: name='com.brand.north'", R"(application-label:'Tom's \"Game\" & <1>')",
          R"(application-label-en:'Tom's \"Game\" & <1>')", R"(application-label-zh-CN:'Tom's \"Game\" & <1>')",
          "launchable-activity: name='com.sample.longcheng.MainActivity'"}) {
      EXPECT_NE(badging.out.find(expected), std::string::npos) << expected << " not in\n" << badging.out;
    }
  }

  // The source package is read after the run, so this comparison relies on the rebrand writing its
  // result under dist/ and leaving game.apk as it was.
  const std::map<std::string, Bytes> before = entries(apk);
  const std::map<std::string, Bytes> after = entries(signedApk);
  {
    SCOPED_TRACE("the manifest: the package, absolute class names, moved identifiers; nothing else");
    std::multiset<std::string> expected = manifestAttributes(before.at("AndroidManifest.xml"));
    // Android completes a class name that starts with a dot, or has no dot at all, with the
    // manifest's package. Left as .MainActivity it would become com.brand.north.MainActivity,
    // which the code does not contain, so both short forms must be written out with the old
    // package.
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
      // Erasing by value removes all equal copies and returns how many there were. Requiring 1
      // proves that the original holds the attribute exactly once, so the single insert below
      // keeps the total number unchanged.
      ASSERT_EQ(expected.erase(old), 1u) << old;
      expected.insert(now);
    }
    // Equality of the whole sets also catches an attribute that was added, lost or altered without
    // being listed above. The order of elements is not compared.
    EXPECT_EQ(manifestAttributes(after.at("AndroidManifest.xml")), expected);
  }
  {
    SCOPED_TRACE("the table: the name in every configuration, the old name inside other texts");
    const std::string name = "Tom's \"Game\" & <1>";
    using Configs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(strings(after.at("resources.arsc"), u"app_name"), (Configs{{"", name}, {"en", name}, {"zh-rCN", name}}));
    // The old name is only a part of this text: the greeting in front of it stays and the name
    // after it is replaced.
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
      // The name is recorded before any entry is passed over, so the manifest, the table and the
      // ini files still take part in the comparison of names further down.
      names.insert(name);
      // These entries are meant to differ. The manifest and the table were checked above, and the
      // new port is looked for in autoupdate.ini at the end.
      if (name == "AndroidManifest.xml" || name == "resources.arsc" || name.starts_with("assets/updatebase/ini/")) {
        continue;
      }
      // The slash before and the dot after match the picture in any density folder and with any
      // extension, but not a longer name such as ic_launcher_round.png. Comparing inside
      // EXPECT_TRUE keeps a failure from printing the pictures' bytes.
      if (name.find("/ic_launcher.") != std::string::npos) {
        EXPECT_TRUE(content == newIcon) << name;
      } else if (name.find("/myloadingbg.") != std::string::npos) {
        EXPECT_TRUE(content == newBackground) << name;
      } else {
        // The count comes first because at() throws for a name that the original does not have;
        // this way such an entry is a plain failure with its name.
        EXPECT_TRUE(before.count(name) && before.at(name) == content) << name;
      }
    }
    std::set<std::string> original;
    for (const auto& [name, content] : before) {
      if (!name.starts_with("META-INF/")) original.insert(name);
    }
    // Equal sets of names mean that no entry was dropped and none was added.
    EXPECT_EQ(names, original);
    EXPECT_NE(after.at("assets/updatebase/ini/autoupdate.ini").find("9001"), std::string::npos);
  }
}

// The strings each dex file's code loads (const-string), as the check reads them.
std::map<std::string, std::set<std::string>> codeStrings(const std::map<std::string, Bytes>& package) {
  std::map<std::string, std::set<std::string>> out;
  for (const auto& [name, content] : package) {
    if (!name.starts_with("classes") || !name.ends_with(".dex")) continue;
    Text why;
    const std::optional<DexFile> dex = DexFile::parse(content, why);
    const std::optional<std::vector<Text>> strings = dex ? loadedStrings(*dex, why) : std::nullopt;
    EXPECT_TRUE(strings) << name << ": " << test::utf8(why);
    for (const Text& string : strings.value_or(std::vector<Text>{})) out[name].insert(test::utf8(string));
  }
  return out;
}

// A client whose code names an identifier that moves with the package: the
// code's string moves with it in place. Only the dex files whose code loads
// one are decoded (their code alone) and rebuilt; no resource is decoded or
// packed. A string that only begins with a moved identifier keeps its text.
TEST_F(CliBinaryRoad, CodeThatNamesAMovedIdentifierMovesWithItInPlace) {
  struct Case {
    const char* client;
    std::string oldPackage;
    const char* package;
    std::string decoded;                 // the dex files decoded
    std::string identifiers;             // the report of the moved identifiers
    std::map<std::string, std::string> moved;  // dex file: old string, now the new one
    std::vector<std::string> kept;       // strings of the code that keep their text
    std::set<std::string> untouched;     // dex files that keep their bytes
    std::vector<std::string> authorities;  // the manifest's providers' after the move
  };
  const Case cases[] = {
      {PENDROK_IDENTITY_CLIENT_APK, "com.example.unlock", "com.brand.opener", "仅反编译代码（classes.dex），不解码资源",
       "已同步修改包名相关标识 8 处：provider 2、permission 5、代码字符串 1",
       {{"classes.dex", "com.example.unlock.fileprovider"}},
       {"com.example.unlock.Unlock"},
       {},
       {"com.brand.opener.fileprovider", "com.brand.opener.sync;com.partner.shared.sync"}},
      // The TV client: an authority that is the package itself, a search
      // provider's in classes2.dex; classes3.dex loads only a URI.
      {PENDROK_AUTHORITY_CLIENT_APK, "com.example.tvguide", "com.brand.guide", "仅反编译代码（classes.dex、classes2.dex），不解码资源",
       "已同步修改包名相关标识 5 处：provider 3、permission 0、代码字符串 2",
       {{"classes.dex", "com.example.tvguide"}, {"classes2.dex", "com.example.tvguide.search"}},
       {"content://com.example.tvguide/channels", "com.example.tvguide.SearchActivity",
        "com.example.tvguide.search.backup", "content://com.example.tvguide.search/listings"},
       {"classes3.dex"},
       {"com.brand.guide", "com.brand.guide.search"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client);
    const fs::path apk = work.path() / "client" / fs::path(c.client).filename();
    fs::copy_file(c.client, apk, fs::copy_options::overwrite_existing);
    test::writeRaw(work.path() / "brand.ini", std::string("[rebrand]\npackageName = ") + c.package + "\n");
    const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
    ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
    // In place: apktool decodes and assembles code only, no resource packer runs.
    EXPECT_NE(rebrand.out.find(test::utf8(Text(kBinaryRoadWithCodeLine))), std::string::npos) << rebrand.out;
    EXPECT_NE(rebrand.out.find(c.decoded), std::string::npos) << rebrand.out;
    EXPECT_EQ(rebrand.out.find("无法直接修改安装包"), std::string::npos) << rebrand.out;
    EXPECT_EQ(rebrand.out.find("Building resources"), std::string::npos) << rebrand.out;
    EXPECT_EQ(rebrand.out.find("aapt"), std::string::npos) << rebrand.out;
    EXPECT_NE(rebrand.out.find(c.identifiers), std::string::npos) << rebrand.out;
    EXPECT_NE(rebrand.out.find("检查通过"), std::string::npos) << rebrand.out;
    const fs::path signedApk = apk.parent_path() / apk.stem() / "dist" / ("new_" + apk.filename().string());
    ASSERT_TRUE(fs::exists(signedApk));
    EXPECT_EQ(runToolCapturing("java", {"-jar", utf8Path(program.apksigner()), "verify", utf8Path(signedApk)}).exitStatus, 0);

    const std::map<std::string, Bytes> before = entries(apk);
    const std::map<std::string, Bytes> after = entries(signedApk);
    const auto strings = codeStrings(after);
    for (const auto& [dex, old] : c.moved) {
      const std::string now = c.package + old.substr(c.oldPackage.size());
      EXPECT_TRUE(strings.at(dex).contains(now)) << dex << " " << now;
      EXPECT_FALSE(strings.at(dex).contains(old)) << dex << " " << old;
    }
    std::set<std::string> loaded;
    for (const auto& [dex, names] : strings) loaded.insert(names.begin(), names.end());
    for (const std::string& kept : c.kept) EXPECT_TRUE(loaded.contains(kept)) << kept;
    for (const std::string& dex : c.untouched) EXPECT_TRUE(after.at(dex) == before.at(dex)) << dex;
    std::set<std::string> changed = differingEntries(before, after);
    std::set<std::string> expected{"AndroidManifest.xml", "resources.arsc"};
    for (const auto& [dex, old] : c.moved) expected.insert(dex);
    for (const std::string& name : changed) {
      if (name.starts_with("res/xml/")) expected.insert(name);  // the searchable's authority
    }
    EXPECT_EQ(changed, expected);

    // The providers' authorities moved with the code's strings.
    const CompiledResources resources = compiledResources(signedApk);
    std::vector<std::string> authorities;
    for (const BinaryXmlElement& element : resources.manifest.startElements()) {
      if (element.name != u"provider") continue;
      const BinaryXmlNode& node = resources.manifest.nodes()[element.node];
      const std::optional<std::size_t> index =
          resources.manifest.findAndroidAttribute(node, android_attr::kAuthorities, u"authorities");
      ASSERT_TRUE(index);
      authorities.push_back(test::utf8(*resources.manifest.stringValue(node.attributes[*index])));
    }
    EXPECT_EQ(authorities, c.authorities);

    // The check is sound on the variant, and finds each string left behind:
    // the variant with the original's code in the place of the moved code.
    const CliRun sound = program.run({"check", utf8Path(signedApk), utf8Path(apk), "--package", c.package});
    EXPECT_EQ(sound.exitStatus, 0) << sound.out << sound.err;
    const fs::path planted = work.path() / ("left-" + apk.filename().string());
    fs::create_directories(work.path() / "parts");
    PackageCopyPlan plan;
    plan.leaveOut = [](const ZipEntry& entry) { return isSignatureEntry(entry.name); };
    for (const auto& [dex, old] : c.moved) {
      test::writeRaw(work.path() / "parts" / dex, before.at(dex));
      plan.storedFiles.push_back({dex, test::textPath(work.path() / "parts" / dex)});
    }
    ASSERT_TRUE(copyPackage(test::textPath(signedApk), test::textPath(planted), plan).ok());
    const CliRun left = program.run({"check", utf8Path(planted), utf8Path(apk), "--package", c.package});
    EXPECT_NE(left.exitStatus, 0) << left.out;
    for (const auto& [dex, old] : c.moved) {
      EXPECT_NE(left.out.find("代码（" + dex + "）中的字符串 " + old + " 没有随包名修改"), std::string::npos)
          << left.out;
    }
  }
}

// A modern client that Debian's packers cannot rebuild (a <queries>
// element, targetSdk 34): a new package all the same.
TEST_F(CliBinaryRoad, AClientApktoolCannotRebuildGetsItsNewPackage) {
  // If the list is missing, the stream fails, the loop never runs and server stays empty, which
  // leads to the skip below and not to a failure.
  std::ifstream list(fs::path(PENDROK_REAL_PACKAGES_DIR) / "packages.txt");
  std::string line, server;
  while (std::getline(list, line)) {
    if (line.starts_with("appium-uiautomator2-server@") && line.find("androidTest") == std::string::npos) {
      // The package's path follows the tab. If several lines match, the last one is used; the
      // androidTest package is passed over.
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
    // The copy keeps the client's own file name, because the project folder and the new_ package
    // below are derived from it.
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
    // Exactly two are expected, the sync adapter and the searchable. That is what lets the loop
    // below take any tree without a sync-adapter element for the searchable.
    ASSERT_EQ(resources.xmlResources.size(), 2u);
    std::string sync, searchable, searchableEntry;
    for (const CompiledXmlResource& resource : resources.xmlResources) {
      // The entry's path comes from the table and not from a fixed res/xml name, so the same check
      // works for the client with shortened paths.
      const CliRun tree = runToolCapturing("aapt", {"dump", "xmltree", utf8Path(signedApk), resource.entry});
      ASSERT_EQ(tree.exitStatus, 0) << tree.err;
      if (tree.out.find("E: sync-adapter") != std::string::npos) {
        sync = tree.out;
      } else {
        searchable = tree.out;
        searchableEntry = resource.entry;
      }
    }
    // The sync adapter refers to the string by its id, so its authority moves with the table and
    // its own file stays the same. The searchable holds the text itself and has to be rewritten,
    // which is why only its entry is among the changed ones below.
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
  // Forty bytes keep the file's header and the start of its string pool, so the sizes declared
  // there reach past the end of the data.
  test::writeRaw(work.path() / "searchable.xml", original.at("res/xml/searchable.xml").substr(0, 40));
  PackageCopyPlan plan;
  plan.storedFiles.push_back({"res/xml/searchable.xml", test::textPath(work.path() / "searchable.xml")});
  // Builds the damaged client from the legacy one, with the searchable's content taken from the
  // cut file. Without the assertion, a failed copy would look like a wrong answer from the
  // rebrand.
  ASSERT_TRUE(copyPackage(test::u(PENDROK_LEGACY_CLIENT_APK), test::textPath(apk), plan).ok());
  test::writeRaw(work.path() / "brand.ini", "[rebrand]\npackageName = com.brand.legacy\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
  // The expected text stops at the opening bracket, so the exact reason is left open; the next
  // check covers the end of the message, the move to apktool.
  EXPECT_NE(rebrand.out.find("无法直接修改安装包：res/xml/searchable.xml 已损坏（"), std::string::npos) << rebrand.out;
  EXPECT_NE(rebrand.out.find("，改用apktool"), std::string::npos) << rebrand.out;
  EXPECT_EQ(rebrand.out.find(kRoadLine), std::string::npos) << rebrand.out;
}

}  // namespace
}  // namespace pendrok::cli_test
