// pendrok-cli on the sample client as a store delivers it (the split sets
// of tests/fixtures/make_split_set.py: aapt2's splits signed by apksigner,
// as an .xapk with an expansion file, an .apks and a folder). Every output
// is read with the Android tools, not with Pendrok's readers: apksigner
// verifies each split and names its certificate, aapt2 gives each split's
// package, version and split name, its manifest, its resources, and
// baksmali the classes of the base's code. The check of two sets is shown
// to find the faults planted in a sound output, and to pass that output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/cli/CliProgram.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

const fs::path kSets = PENDROK_SPLIT_SET_DIR;
const fs::path kSamples = PENDROK_SAMPLE_CHANGES_DIR;
constexpr char kOldPackage[] = "com.sample.longcheng";
constexpr char kNewPackage[] = "com.example.xingchen";
constexpr char kNewName[] = "星辰 霸业";
constexpr char kLabels[] = "Cité du Dragon|龍城霸業|龙城霸业";  // the set's labels, as aapt2 prints them

std::string tool(const std::string& program, const std::vector<std::string>& arguments) {
  const CliRun run = runToolCapturing(program, arguments);
  EXPECT_EQ(run.exitStatus, 0) << program << ": " << run.out << run.err;
  return run.out;
}

// What aapt2 says of a package: its package, versionCode and split name.
struct Badging {
  std::string package;
  std::string versionCode;
  std::string split;
};
Badging badging(const fs::path& apk) {
  const std::string out = tool("aapt2", {"dump", "badging", utf8Path(apk)});
  std::smatch found;
  Badging badging;
  if (std::regex_search(out, found, std::regex("package: name='([^']*)' versionCode='([^']*)'"))) {
    badging.package = found[1];
    badging.versionCode = found[2];
  }
  if (std::regex_search(out, found, std::regex("split='([^']*)'"))) badging.split = found[1];
  return badging;
}

// apksigner's verification and the signer's certificate digest; empty when it does not verify.
std::string certificate(const fs::path& apk) {
  const CliRun run = runToolCapturing("apksigner", {"verify", "--print-certs", utf8Path(apk)});
  std::smatch found;
  if (run.exitStatus != 0 || !std::regex_search(run.out, found, std::regex("certificate SHA-256 digest: ([0-9a-f]+)"))) {
    ADD_FAILURE() << apk << " does not verify: " << run.out << run.err;
    return {};
  }
  return found[1];
}

// Each configuration's value of a resource, as aapt2 dump resources prints it:
// "(fr) \"Cité du Dragon\"", "(xxhdpi) (file) res/drawable-xxhdpi-v4/ic_launcher.png type=PNG".
std::map<std::string, std::string> resourceValues(const fs::path& apk, const std::string& resource) {
  const std::string out = tool("aapt2", {"dump", "resources", utf8Path(apk)});
  std::map<std::string, std::string> values;
  const std::size_t at = out.find(" " + resource + "\n");
  if (at == std::string::npos) return values;
  std::size_t line = out.find('\n', at) + 1;
  const std::regex value("^      \\(([^)]*)\\) (.*)$");
  while (line < out.size()) {
    const std::size_t end = out.find('\n', line);
    const std::string text = out.substr(line, end - line);
    std::smatch found;
    if (!std::regex_match(text, found, value)) break;
    values[found[1]] = found[2];
    line = end + 1;
  }
  return values;
}

std::string entryOf(const fs::path& apk, const std::string& entry) {
  return tool("unzip", {"-p", utf8Path(apk), entry});
}

// The classes the base's manifest names (android:name of its components),
// and the classes its dex files define, as baksmali lists them.
std::vector<std::string> componentClasses(const fs::path& apk) {
  const std::string out = tool("aapt2", {"dump", "xmltree", "--file", "AndroidManifest.xml", utf8Path(apk)});
  std::vector<std::string> classes;
  std::string element;
  const std::regex elementLine("^ *E: ([a-z-]+) ");
  const std::regex nameLine("^ *A: http://schemas.android.com/apk/res/android:name\\(0x01010003\\)=\"([^\"]*)\"");
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::smatch found;
    if (std::regex_search(line, found, elementLine)) element = found[1];
    if (std::regex_search(line, found, nameLine) &&
        (element == "application" || element == "activity" || element == "service" || element == "receiver" ||
         element == "provider")) {
      classes.push_back(found[1]);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return classes;
}
std::set<std::string> definedClasses(const fs::path& apk, const fs::path& work) {
  fs::create_directories(work);
  tool("unzip", {"-q", "-o", utf8Path(apk), "classes*.dex", "-d", utf8Path(work)});
  std::set<std::string> classes;
  for (const fs::directory_entry& dex : fs::directory_iterator(work)) {
    std::string out = tool("baksmali", {"list", "classes", utf8Path(dex.path())});
    std::size_t start = 0;
    while (start < out.size()) {
      const std::size_t end = out.find('\n', start);
      std::string line = out.substr(start, end - start);
      if (line.size() > 2 && line.front() == 'L' && line.back() == ';') {
        std::replace(line.begin(), line.end(), '/', '.');
        classes.insert(line.substr(1, line.size() - 2));
      }
      start = end == std::string::npos ? out.size() : end + 1;
    }
  }
  return classes;
}

struct Kind {
  const char* name;
  const char* set;     // in the fixture's directory
  const char* output;  // the re-brand's, relative to the set's directory
};

class CliSplitSet : public testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    fs::copy(kSets / GetParam().set, set(), fs::copy_options::recursive);
    fs::copy_file(kSamples / "sample-icon.png", work.path() / "图标.png");
    test::writeRaw(changes, std::string("[rebrand]\nappName = ") + kNewName + "\npackageName = " + kNewPackage +
                                "\nicon = 图标.png\nbackground = 图标.png\nhotUpdateIp = update.example.com\n"
                                "sdkDomain = sdk.example.com\n");
  }

  fs::path set() const { return work.path() / pathOf(std::string("客户 端") + fs::path(GetParam().set).extension().string()); }

  // The splits of a set: a folder's files, or a container's taken out by unzip.
  std::map<std::string, fs::path> splitsOf(const fs::path& made) const {
    fs::path folder = made;
    if (!fs::is_directory(made)) {
      folder = work.path() / ("unzipped-" + made.filename().string());
      fs::create_directories(folder);
      tool("unzip", {"-q", "-o", utf8Path(made), "-d", utf8Path(folder)});
    }
    std::map<std::string, fs::path> splits;
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
      if (file.path().extension() == ".apk") splits[file.path().filename().string()] = file.path();
    }
    return splits;
  }

  CliProgram program;
  test::TempDir work;
  fs::path changes = work.path() / "changes.ini";
};

TEST_P(CliSplitSet, RebrandMakesASetOfItsKindThatTheAndroidToolsReadAsTheNewClient) {
  const CliRun rebrand = program.run({"rebrand", utf8Path(set()), utf8Path(changes)});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find("\r\n检查通过\r\n"), std::string::npos) << rebrand.out;
  const fs::path made = work.path() / pathOf(GetParam().output);
  EXPECT_EQ(rebrand.lastLine(), utf8Path(made));
  ASSERT_TRUE(fs::exists(made)) << made;
  EXPECT_EQ(fs::is_directory(made), fs::is_directory(set()));

  const std::map<std::string, fs::path> before = splitsOf(set());
  const std::map<std::string, fs::path> after = splitsOf(made);
  ASSERT_EQ(after.size(), before.size());
  std::map<std::string, std::string> splitNamesBefore;  // split name to entry
  for (const auto& [entry, path] : before) splitNamesBefore[badging(path).split] = entry;
  std::set<std::string> certificates;
  fs::path base;
  for (const auto& [entry, path] : after) {
    SCOPED_TRACE(entry);
    certificates.insert(certificate(path));
    const Badging read = badging(path);
    EXPECT_EQ(read.package, kNewPackage);
    EXPECT_EQ(read.versionCode, "105");
    ASSERT_TRUE(splitNamesBefore.contains(read.split)) << read.split;
    const fs::path original = before.at(splitNamesBefore.at(read.split));
    if (read.split.empty()) base = path;
    // The density split holds pictures of the icon, the language splits translations of the label.
    if (read.split == "config.xxhdpi_xxxhdpi") EXPECT_FALSE(resourceValues(path, "drawable/ic_launcher").empty());
    if (read.split == "config.fr" || read.split == "config.zh_rTW") {
      EXPECT_FALSE(resourceValues(path, "string/app_name").empty());
    }
    // The label is new in every configuration of every split that had it.
    const std::map<std::string, std::string> labelsBefore = resourceValues(original, "string/app_name");
    const std::map<std::string, std::string> labels = resourceValues(path, "string/app_name");
    EXPECT_EQ(labels.size(), labelsBefore.size());
    for (const auto& [config, label] : labelsBefore) {
      EXPECT_TRUE(std::regex_match(label, std::regex(std::string("\"(") + kLabels + ")\""))) << label;
      EXPECT_EQ(labels.contains(config) ? labels.at(config) : "", std::string("\"") + kNewName + "\"") << config;
    }
    // Every picture file of the icon and the background, in whichever split, is the new picture.
    for (const char* resource : {"drawable/ic_launcher", "drawable/myloadingbg"}) {
      for (const auto& [config, value] : resourceValues(path, resource)) {
        std::smatch file;
        ASSERT_TRUE(std::regex_search(value, file, std::regex("\\(file\\) (\\S+) type=PNG"))) << value;
        EXPECT_TRUE(entryOf(path, file[1]) == test::readRaw(kSamples / "sample-icon.png")) << file[1];
      }
    }
  }
  EXPECT_EQ(certificates.size(), 1u) << "the splits are signed by different keys";
  // The base's component classes are all in its code, as before.
  ASSERT_FALSE(base.empty());
  const std::set<std::string> classes = definedClasses(base, work.path() / "dex");
  const std::vector<std::string> components = componentClasses(base);
  EXPECT_FALSE(components.empty());
  for (const std::string& component : components) {
    const std::string whole = component.starts_with(".") ? kNewPackage + component : component;
    EXPECT_TRUE(classes.contains(whole)) << component;
  }
  // The asset file is the one of the base, and so is the code that keeps the SDK domain.
  const std::string ini = tool("unzip", {"-p", utf8Path(base), "assets/*.ini"});
  EXPECT_NE(ini.find("update.example.com"), std::string::npos);
  const std::string code = tool("unzip", {"-p", utf8Path(base), "classes*.dex"});
  EXPECT_NE(code.find("sdk.example.com"), std::string::npos);

  // The set is sound as the check of two sets sees it, against its original.
  const CliRun check = program.run({"check", utf8Path(made), utf8Path(set()), "--name", kNewName, "--package", kNewPackage});
  EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "检查通过\n");
  // The set read was left as it was.
  for (const auto& [entry, path] : before) EXPECT_EQ(badging(path).package, kOldPackage);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CliSplitSet,
                         testing::Values(Kind{"Xapk", "client.xapk", "客户 端/dist/new_客户 端.xapk"},
                                         Kind{"Apks", "client.apks", "客户 端/dist/new_客户 端.apks"},
                                         Kind{"Apkm", "client.apkm", "客户 端/dist/new_客户 端.apkm"},
                                         Kind{"Folder", "folder", "客户 端.pendrok/dist/new_客户 端"}),
                         [](const auto& info) { return std::string(info.param.name); });

class CliSplitSetXapk : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(kSets / "client.xapk", xapk);
    test::writeRaw(work.path() / "north.ini", "[rebrand]\nappName = 北方\npackageName = com.north.game\n");
    test::writeRaw(work.path() / "south.ini", "[rebrand]\npackageName = com.south.game\nport = 7001\n");
  }
  CliProgram program;
  test::TempDir work;
  fs::path xapk = work.path() / "client.xapk";
};

TEST_F(CliSplitSetXapk, TheExpansionFileAndManifestJsonMoveWithThePackage) {
  const CliRun rebrand = program.run({"rebrand", utf8Path(xapk), utf8Path(work.path() / "north.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  const fs::path made = work.path() / "client/dist/new_client.xapk";
  const std::string listing = tool("unzip", {"-Z1", utf8Path(made)});
  EXPECT_EQ(listing.find("com.sample.longcheng"), std::string::npos) << listing;
  const std::string obb = "Android/obb/com.north.game/main.105.com.north.game.obb";
  EXPECT_TRUE(entryOf(made, obb) == test::readRaw(kSets / "expansion.obb"));
  const nlohmann::json before = nlohmann::json::parse(entryOf(xapk, "manifest.json"));
  const nlohmann::json after = nlohmann::json::parse(entryOf(made, "manifest.json"));
  EXPECT_EQ(after["package_name"], "com.north.game");
  EXPECT_EQ(after["name"], "北方");
  for (const char* kept : {"xapk_version", "version_code", "version_name", "min_sdk_version", "split_configs", "icon"}) {
    EXPECT_EQ(after[kept], before[kept]) << kept;
  }
  // Every file manifest.json names is in the set, and its base is the base package.
  ASSERT_EQ(after["split_apks"].size(), before["split_apks"].size());
  for (const nlohmann::json& split : after["split_apks"]) {
    const std::string file = split["file"];
    EXPECT_NE(listing.find(file + "\n"), std::string::npos) << file;
    if (split["id"] == "base") {
      EXPECT_EQ(file, "com.north.game.apk");
      test::TempDir unzipped;
      tool("unzip", {"-q", utf8Path(made), file, "-d", utf8Path(unzipped.path())});
      const Badging read = badging(unzipped.path() / file);
      EXPECT_EQ(read.package, "com.north.game");
      EXPECT_EQ(read.split, "");
    }
  }
  ASSERT_EQ(after["expansions"].size(), 1u);
  EXPECT_EQ(after["expansions"][0]["file"], obb);
  EXPECT_EQ(after["expansions"][0]["install_path"], obb);
  EXPECT_EQ(after["expansions"][0]["install_location"], before["expansions"][0]["install_location"]);
}

// client.xapk's project is client/, which may well be the operator's own
// folder of the same client's splits: a re-brand never empties it.
TEST_F(CliSplitSetXapk, LeavesAFolderOfPackagesWhereItsProjectWouldBeAsItIs) {
  const fs::path folder = work.path() / "client";
  fs::copy(kSets / "folder", folder, fs::copy_options::recursive);
  std::vector<std::string> before;
  for (const auto& entry : fs::directory_iterator(folder)) before.push_back(entry.path().filename().string());
  const CliRun rebrand = program.run({"rebrand", utf8Path(xapk), utf8Path(work.path() / "north.ini")});
  EXPECT_EQ(rebrand.exitStatus, 1) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find("里有安装包，不是 Pendrok 的工作目录，不会清空它"), std::string::npos) << rebrand.out;
  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator(folder)) after.push_back(entry.path().filename().string());
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  for (const auto& entry : fs::directory_iterator(kSets / "folder")) {
    EXPECT_TRUE(test::readRaw(folder / entry.path().filename()) == test::readRaw(entry.path())) << entry.path();
  }
  // Once the folder is moved away, the same re-brand goes through.
  fs::rename(folder, work.path() / "splits");
  const CliRun again = program.run({"rebrand", utf8Path(xapk), utf8Path(work.path() / "north.ini")});
  EXPECT_EQ(again.exitStatus, 0) << again.out << again.err;
}

TEST_F(CliSplitSetXapk, TheCheckFindsAnExpansionFileWhoseBytesChanged) {
  const CliRun rebrand = program.run({"rebrand", utf8Path(xapk), utf8Path(work.path() / "north.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  const fs::path made = work.path() / "client/dist/new_client.xapk";
  const CliRun sound = program.run({"check", utf8Path(made), utf8Path(xapk), "--package", "com.north.game"});
  EXPECT_EQ(sound.exitStatus, 0) << sound.out << sound.err;
  // The same set with one byte of its expansion file changed.
  const fs::path spoiled = work.path() / "spoiled.xapk";
  const std::string script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1]) as a, zipfile.ZipFile(sys.argv[2], 'w') as b:\n"
      "    for i in a.infolist():\n"
      "        data = a.read(i.filename)\n"
      "        if i.filename.endswith('.obb'): data = b'x' + data[1:]\n"
      "        b.writestr(i, data)\n";
  tool("python3", {"-c", script, utf8Path(made), utf8Path(spoiled)});
  const CliRun found = program.run({"check", utf8Path(spoiled), utf8Path(xapk), "--package", "com.north.game"});
  EXPECT_EQ(found.exitStatus, 1);
  EXPECT_EQ(found.out,
            "扩展文件 Android/obb/com.north.game/main.105.com.north.game.obb 与原来的 "
            "Android/obb/com.sample.longcheng/main.105.com.sample.longcheng.obb 内容不同\n");
}

TEST_F(CliSplitSetXapk, ABatchMakesOneSetPerVariantFromTheSetOpenedOnce) {
  const fs::path out = work.path() / "out";
  const CliRun batch = program.run({"batch", utf8Path(xapk), utf8Path(out), utf8Path(work.path() / "north.ini"),
                                    utf8Path(work.path() / "south.ini")});
  ASSERT_EQ(batch.exitStatus, 0) << batch.out << batch.err;
  for (const auto& [variant, package] : {std::pair{"north", "com.north.game"}, std::pair{"south", "com.south.game"}}) {
    SCOPED_TRACE(variant);
    const fs::path made = out / (std::string(variant) + ".xapk");
    ASSERT_TRUE(fs::is_regular_file(made));
    EXPECT_NE(batch.out.find(utf8Path(made)), std::string::npos) << batch.out;
    test::TempDir unzipped;
    tool("unzip", {"-q", utf8Path(made), "-d", utf8Path(unzipped.path())});
    std::set<std::string> certificates;
    int splits = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(unzipped.path())) {
      if (file.path().extension() != ".apk") continue;
      ++splits;
      EXPECT_EQ(badging(file.path()).package, package) << file.path();
      certificates.insert(certificate(file.path()));
    }
    EXPECT_EQ(splits, 4);
    EXPECT_EQ(certificates.size(), 1u);
    const CliRun check = program.run({"check", utf8Path(made), utf8Path(xapk), "--package", package});
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
  }
  EXPECT_NE(test::readRaw(out / "batch.log").find("已打开分包安装包（4 个分包）"), std::string::npos);
  // Nothing of the work is left: the set's parts taken out once, and each variant's splits.
  EXPECT_FALSE(fs::exists(out / "work"));
}

// The asset files in an install-time asset pack instead of the base: the
// base and the pack made at test time from the folder set (the pack linked
// by aapt2, the base's assets/ moved into it).
TEST(CliSplitSetAssetPack, ChangesTheAssetFilesInThePackThatHoldsThem) {
  CliProgram program;
  test::TempDir work;
  const fs::path set = work.path() / "game";
  fs::copy(kSets / "folder", set, fs::copy_options::recursive);
  const std::string script =
      "import pathlib, subprocess, sys, zipfile\n"
      "set_dir, framework = pathlib.Path(sys.argv[1]), sys.argv[2]\n"
      "manifest = set_dir.parent / 'AndroidManifest.xml'\n"
      "manifest.write_text('<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" '\n"
      "    'package=\"com.sample.longcheng\" split=\"gamedata\" android:versionCode=\"105\" '\n"
      "    'android:isFeatureSplit=\"true\"><application android:hasCode=\"false\"/></manifest>')\n"
      "pack = set_dir / 'gamedata.apk'\n"
      "subprocess.run(['aapt2', 'link', '-o', str(pack), '-I', framework, '--manifest', str(manifest)], check=True)\n"
      "base = set_dir / 'base.apk'\n"
      "moved = set_dir.parent / 'base.apk'\n"
      "with zipfile.ZipFile(base) as a, zipfile.ZipFile(moved, 'w') as b, zipfile.ZipFile(pack, 'a') as p:\n"
      "    for i in a.infolist():\n"
      "        if i.filename.startswith('META-INF/'): continue\n"
      "        (p if i.filename.startswith('assets/') else b).writestr(i, a.read(i.filename))\n"
      "moved.replace(base)\n";
  tool("python3", {"-c", script, utf8Path(set), PENDROK_ANDROID_FRAMEWORK});
  test::writeRaw(work.path() / "north.ini",
                 "[rebrand]\nappName = 北方\npackageName = com.north.game\nhotUpdateIp = update.north.example.com\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(set), utf8Path(work.path() / "north.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find("热更ip修改成功"), std::string::npos) << rebrand.out;
  const fs::path made = work.path() / "game.pendrok/dist/new_game";
  const std::string ini = tool("unzip", {"-p", utf8Path(made / "gamedata.apk"), "assets/*.ini"});
  EXPECT_NE(ini.find("update.north.example.com"), std::string::npos);
  // The base has no asset files of its own still, and every split has the new package.
  EXPECT_EQ(tool("unzip", {"-Z1", utf8Path(made / "base.apk")}).find("assets/"), std::string::npos);
  for (const fs::directory_entry& split : fs::directory_iterator(made)) {
    EXPECT_EQ(badging(split.path()).package, "com.north.game") << split.path();
    EXPECT_FALSE(certificate(split.path()).empty());
  }
  EXPECT_EQ(badging(made / "gamedata.apk").split, "gamedata");
  const CliRun check = program.run({"check", utf8Path(made), utf8Path(set), "--name", "北方", "--package", "com.north.game"});
  EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
}

// A set whose icon is drawn by XML alone: only apktool's road would make
// its picture files, and apktool builds no splits, so the set is refused
// before any work.
TEST(CliSplitSetXmlIcon, IsRefusedWithTheReason) {
  CliProgram program;
  test::TempDir work;
  const fs::path set = work.path() / "game";
  const std::string script =
      "import pathlib, subprocess, sys\n"
      "root, framework = pathlib.Path(sys.argv[1]), sys.argv[2]\n"
      "res = root / 'res'\n"
      "for folder, text in [('values', 'Dragon'), ('values-fr', 'Dragon FR')]:\n"
      "    (res / folder).mkdir(parents=True)\n"
      "    (res / folder / 'strings.xml').write_text(\n"
      "        f'<resources><string name=\"app_name\">{text}</string></resources>')\n"
      "(res / 'drawable').mkdir()\n"
      "(res / 'drawable' / 'ic_launcher.xml').write_text(\n"
      "    '<shape xmlns:android=\"http://schemas.android.com/apk/res/android\"><solid android:color=\"#f00\"/></shape>')\n"
      "(root / 'AndroidManifest.xml').write_text(\n"
      "    '<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"com.xml.icon\" '\n"
      "    'android:versionCode=\"3\"><application android:label=\"@string/app_name\" '\n"
      "    'android:icon=\"@drawable/ic_launcher\"/></manifest>')\n"
      "subprocess.run(['aapt2', 'compile', '--dir', str(res), '-o', str(root / 'res.zip')], check=True)\n"
      "out = root / 'game'\n"
      "out.mkdir()\n"
      "subprocess.run(['aapt2', 'link', '-o', str(out / 'base.apk'), '-I', framework, '--manifest',\n"
      "                str(root / 'AndroidManifest.xml'), str(root / 'res.zip'),\n"
      "                '--split', str(out / 'split_config.fr.apk') + ':fr'], check=True)\n";
  tool("python3", {"-c", script, utf8Path(work.path()), PENDROK_ANDROID_FRAMEWORK});
  fs::copy_file(kSamples / "sample-icon.png", work.path() / "icon.png");
  test::writeRaw(work.path() / "icon.ini", "[rebrand]\nicon = icon.png\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(set), utf8Path(work.path() / "icon.ini")});
  EXPECT_EQ(rebrand.exitStatus, 1);
  EXPECT_NE(rebrand.out.find("无法修改分包安装包：图标在各分包中都没有位图，只有 XML 图形，而apktool无法编译分包"),
            std::string::npos)
      << rebrand.out;
  EXPECT_FALSE(fs::exists(work.path() / "game.pendrok/dist"));
}

struct Damaged {
  const char* file;
  const char* reason;
};

class CliDamagedSplitSet : public testing::TestWithParam<Damaged> {
 protected:
  CliProgram program;
  test::TempDir work;
};

TEST_P(CliDamagedSplitSet, IsRefusedWithItsReasonAndNothingIsWritten) {
  const fs::path set = work.path() / GetParam().file;
  fs::copy_file(kSets / "damaged" / GetParam().file, set);
  test::writeRaw(work.path() / "north.ini", "[rebrand]\npackageName = com.north.game\n");
  const auto listing = [&] {
    std::set<std::string> names;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(work.path())) {
      names.insert(file.path().string());
    }
    return names;
  };
  const std::set<std::string> before = listing();
  const CliRun rebrand = program.run({"rebrand", utf8Path(set), utf8Path(work.path() / "north.ini")});
  EXPECT_EQ(rebrand.exitStatus, 1);
  EXPECT_NE(rebrand.out.find(GetParam().reason), std::string::npos) << rebrand.out;
  const CliRun batch = program.run({"batch", utf8Path(set), utf8Path(work.path() / "out"), utf8Path(work.path() / "north.ini")});
  EXPECT_EQ(batch.exitStatus, 1);
  EXPECT_NE(batch.err.find(GetParam().reason), std::string::npos) << batch.err;
  EXPECT_EQ(listing(), before);
  EXPECT_FALSE(fs::exists(program.keystore())) << "the keystore was made for a set that is refused";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CliDamagedSplitSet,
    testing::Values(Damaged{"no-base.apks", "缺少基础包"}, Damaged{"mixed-versions.apks", "与基础包的 105 不同"},
                    Damaged{"mixed-packages.apks", "的包名 com.other.game"},
                    Damaged{"damaged-split.apks", "分包 split_config.broken.apk 无法读取"},
                    Damaged{"listed-split-missing.xapk", "manifest.json 列出的 config.fr.apk 不在安装包中"},
                    Damaged{"foreign-expansion.xapk", "不属于 com.sample.longcheng"},
                    Damaged{"truncated.xapk", "无法读取"}),
    [](const auto& info) {
      std::string name;
      for (const char c : std::string(info.param.file)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The check of two sets, on a sound re-brand of the folder set with one
// fault planted at a time: each is found, in the split that has it.
class CliSplitSetCheck : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy(kSets / "folder", set, fs::copy_options::recursive);
    test::writeRaw(work.path() / "name.ini", "[rebrand]\nappName = 新名字\n");
    const CliRun rebrand = program.run({"rebrand", utf8Path(set), utf8Path(work.path() / "name.ini")});
    ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
    fs::copy(work.path() / "game.pendrok/dist/new_game", variant, fs::copy_options::recursive);
  }

  // The split signed again with `keystore` (PKCS12), its other bytes as they are.
  void resign(const fs::path& apk, const fs::path& keystore, const std::string& password, const std::string& alias) {
    const fs::path signedCopy = work.path() / "resigned.apk";
    tool("apksigner", {"sign", "--ks", utf8Path(keystore), "--ks-pass", "pass:" + password, "--ks-key-alias", alias,
                       "--out", utf8Path(signedCopy), utf8Path(apk)});
    fs::rename(signedCopy, apk);
    fs::remove(fs::path(utf8Path(signedCopy) + ".idsig"));
  }

  CliRun check(const std::vector<std::string>& expectations = {"--name", "新名字"}) {
    std::vector<std::string> arguments{"check", utf8Path(variant), utf8Path(set)};
    arguments.insert(arguments.end(), expectations.begin(), expectations.end());
    return program.run(arguments);
  }

  CliProgram program;
  test::TempDir work;
  fs::path set = work.path() / "game";
  fs::path variant = work.path() / "variant";
};

TEST_F(CliSplitSetCheck, PassesTheSoundSet) {
  const CliRun sound = check();
  EXPECT_EQ(sound.exitStatus, 0) << sound.out << sound.err;
  EXPECT_EQ(sound.out, "检查通过\n");
}

TEST_F(CliSplitSetCheck, FindsALanguageSplitThatKeptTheOldLabel) {
  // The store's French split, signed with the set's own key: only its label is wrong.
  fs::copy_file(set / "split_config.fr.apk", variant / "split_config.fr.apk", fs::copy_options::overwrite_existing);
  resign(variant / "split_config.fr.apk", program.keystore(), "brelun", "myapp");
  const CliRun found = check();
  EXPECT_EQ(found.exitStatus, 1);
  EXPECT_EQ(found.out, "分包 split_config.fr.apk：应用名称在配置 fr 中是 \"Cité du Dragon\"，应为 \"新名字\"\n");
}

TEST_F(CliSplitSetCheck, FindsASplitSignedWithAnotherKey) {
  const fs::path other = work.path() / "other.p12";
  tool("keytool", {"-genkeypair", "-keystore", utf8Path(other), "-storetype", "PKCS12", "-storepass", "another",
                   "-alias", "other", "-keyalg", "RSA", "-keysize", "2048", "-validity", "3650", "-dname", "CN=other"});
  resign(variant / "split_config.zh.apk", other, "another", "other");
  const CliRun found = check();
  EXPECT_EQ(found.exitStatus, 1);
  EXPECT_EQ(found.out, "分包 split_config.zh.apk：签名证书与基础包的不同\n");
}

TEST_F(CliSplitSetCheck, FindsASplitLeftWithTheOldPackage) {
  test::writeRaw(work.path() / "package.ini", "[rebrand]\npackageName = com.north.game\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(set), utf8Path(work.path() / "package.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  fs::remove_all(variant);
  fs::copy(work.path() / "game.pendrok/dist/new_game", variant, fs::copy_options::recursive);
  fs::copy_file(set / "split_config.xxhdpi.apk", variant / "split_config.xxhdpi.apk",
                fs::copy_options::overwrite_existing);
  resign(variant / "split_config.xxhdpi.apk", program.keystore(), "brelun", "myapp");
  const CliRun found = check({"--package", "com.north.game"});
  EXPECT_EQ(found.exitStatus, 1);
  EXPECT_NE(found.out.find("split_config.xxhdpi.apk 的包名 com.sample.longcheng 与基础包的 com.north.game 不同"),
            std::string::npos)
      << found.out;
}

}  // namespace
}  // namespace pendrok::cli_test
