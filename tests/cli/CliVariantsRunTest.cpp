// Variants that run, not only verify: on clients made as older builds left
// them, on names operators really type and on real clients this project did
// not make, every component class of a re-branded package resolves to the
// class it named in the original, and that class is in the code; the label
// is exactly the name typed; the authorities named through resources move.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/cli/CliProgram.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

// Every component class the binary manifest names, each resolved as Android
// resolves it against the manifest's package: "activity android:name" to
// "com.example.Main". Read with aapt from the package itself.
std::multimap<std::string, std::string> componentClasses(const fs::path& apk) {
  const CliRun dump = runToolCapturing("aapt", {"dump", "xmltree", utf8Path(apk), "AndroidManifest.xml"});
  EXPECT_EQ(dump.exitStatus, 0) << dump.err;
  static const std::map<std::string, std::vector<std::string>> kClassAttributes{
      {"application", {"android:name", "android:backupAgent", "android:appComponentFactory",
                       "android:manageSpaceActivity"}},
      {"activity", {"android:name", "android:parentActivityName"}},
      {"activity-alias", {"android:name", "android:targetActivity"}},
      {"service", {"android:name"}},
      {"receiver", {"android:name"}},
      {"provider", {"android:name"}},
      {"instrumentation", {"android:name"}}};
  std::string package;
  std::string element;
  std::vector<std::pair<std::string, std::string>> named;  // "element attribute", value
  std::istringstream lines(dump.out);
  for (std::string line; std::getline(lines, line);) {
    line.erase(0, line.find_first_not_of(' '));
    if (line.starts_with("E: ")) {
      element = line.substr(3, line.find(' ', 3) - 3);
      continue;
    }
    if (!line.starts_with("A: ")) continue;
    const std::string attribute = line.substr(3, line.find_first_of("(=", 3) - 3);
    const std::size_t open = line.find("=\"");
    if (open == std::string::npos) continue;
    const std::string value = line.substr(open + 2, line.find("\" (Raw", open) - open - 2);
    if (element == "manifest" && attribute == "package") package = value;
    const auto classAttributes = kClassAttributes.find(element);
    if (classAttributes == kClassAttributes.end()) continue;
    for (const std::string& classAttribute : classAttributes->second) {
      if (attribute == classAttribute) named.emplace_back(element + " " + attribute, value);
    }
  }
  std::multimap<std::string, std::string> classes;
  for (const auto& [place, name] : named) {
    std::string whole = name;
    if (name.starts_with(".")) whole = package + name;
    else if (name.find('.') == std::string::npos) whole = package + "." + name;
    classes.emplace(place, whole);
  }
  return classes;
}

// A text as aapt's badging prints it: quotes and backslashes escaped.
std::string asBadgingPrints(const std::string& text) {
  std::string printed;
  for (char c : text) {
    if (c == '"' || c == '\\') printed += '\\';
    printed += c;
  }
  return printed;
}

std::string badging(const fs::path& apk) {
  const CliRun run = runToolCapturing("aapt", {"dump", "badging", utf8Path(apk)});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return run.out;
}

// The checks every variant must pass against its original: the same classes,
// each present in the code of the project the variant was built from, the new
// package and the new label.
void expectRunsLikeItsOriginal(const fs::path& variant, const fs::path& original, const fs::path& project,
                               const std::string& package, const std::string& label) {
  const std::multimap<std::string, std::string> classes = componentClasses(original);
  ASSERT_FALSE(classes.empty());
  EXPECT_EQ(componentClasses(variant), classes);
  for (const auto& [place, name] : classes) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '.', '/');
    bool found = false;
    for (const auto& entry : fs::directory_iterator(project)) {
      if (entry.path().filename().string().starts_with("smali") && fs::exists(entry.path() / (path + ".smali"))) {
        found = true;
      }
    }
    // Framework classes (androidx and the like) may come from elsewhere; the
    // client's own must be in its code.
    // An alias's own name is no class, only its target.
    if (name.starts_with("android.") || place == "activity-alias android:name") continue;
    EXPECT_TRUE(found) << place << " " << name << " is in no smali folder of " << project;
  }
  const std::string info = badging(variant);
  EXPECT_NE(info.find("package: name='" + package + "'"), std::string::npos) << info;
  EXPECT_NE(info.find("application-label:'" + asBadgingPrints(label) + "'"), std::string::npos)
      << label << " not in\n" << info;
}

class CliVariantsRun : public testing::Test {
 protected:
  // The package unpacked with apktool into a directory of its own.
  fs::path unpacked(const fs::path& package, const std::string& name) const {
    const fs::path directory = work.path() / "unpacked" / name;
    const CliRun run = runToolCapturing(
        "java", {"-jar", utf8Path(program.directory() / "apktool.jar"), "d", utf8Path(package), "-o",
                 utf8Path(directory), "-f"});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    return directory;
  }

  // apktool's road step by step (unpack, apply, build, sign), whose identity
  // edits these variants are about (rebrand and batch take the road that
  // edits the package in place where they can): the output of every step.
  CliRun apktoolRoad(const fs::path& apk, const fs::path& changes) const {
    CliRun all;
    const std::vector<std::vector<std::string>> steps{{"unpack", utf8Path(apk)},
                                                      {"apply", utf8Path(apk), utf8Path(changes)},
                                                      {"build", utf8Path(apk)},
                                                      {"sign", utf8Path(apk)}};
    for (const std::vector<std::string>& step : steps) {
      const CliRun run = program.run(step);
      all.out += run.out;
      all.err += run.err;
      all.exitStatus = run.exitStatus;
      if (run.exitStatus != 0) break;
    }
    return all;
  }

  test::TempDir work;
  CliProgram program;
};

TEST_F(CliVariantsRun, RelativeClassNamesStillNameTheOldClassesAndResourceAuthoritiesMove) {
  const fs::path apk = work.path() / "legacy.apk";
  fs::copy_file(PENDROK_LEGACY_CLIENT_APK, apk);
  test::writeRaw(work.path() / "brand.ini", "[rebrand]\nappName = Tom's Game\npackageName = com.brand.legacy\n");
  const CliRun rebrand = apktoolRoad(apk, work.path() / "brand.ini");
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  // Two authorities of the manifest, the searchable's, and the string that
  // the sync adapter names in two languages.
  EXPECT_NE(rebrand.out.find("已同步修改包名相关标识 5 处：provider 5、permission 0、代码字符串 0"), std::string::npos)
      << rebrand.out;
  const fs::path signedApk = work.path() / "legacy" / "dist" / "new_legacy.apk";
  expectRunsLikeItsOriginal(signedApk, apk, work.path() / "legacy", "com.brand.legacy", "Tom's Game");
  EXPECT_NE(badging(signedApk).find("launchable-activity: name='com.example.legacy.Main'"), std::string::npos);

  const fs::path again = unpacked(signedApk, "variant");
  const std::string manifest = test::readRaw(again / "AndroidManifest.xml");
  for (const char* authority : {"android:authorities=\"com.brand.legacy.data\"",
                                "android:authorities=\"com.brand.legacy.search\""}) {
    EXPECT_NE(manifest.find(authority), std::string::npos) << authority << " not in\n" << manifest;
  }
  for (const char* folder : {"values", "values-zh-rCN"}) {
    EXPECT_NE(test::readRaw(again / "res" / folder / "strings.xml")
                  .find("<string name=\"data_authority\">com.brand.legacy.data</string>"),
              std::string::npos)
        << folder;
  }
  EXPECT_NE(test::readRaw(again / "res/xml/syncadapter.xml").find("android:contentAuthority=\"@string/data_authority\""),
            std::string::npos);
  EXPECT_NE(test::readRaw(again / "res/xml/searchable.xml").find("android:searchSuggestAuthority=\"com.brand.legacy.search\""),
            std::string::npos);
}

TEST_F(CliVariantsRun, NamesWithOrdinaryCharactersAreTheLabelExactlyAsTyped) {
  // Each a variant of one batch; the change file's value as the INI rules
  // read it is the name.
  const std::vector<std::string> names{"Tom's Game", "A & B <1>", "@home", "?quest", "Say \"hi\"", "100% 龙\\城"};
  const fs::path apk = work.path() / "client.apk";
  fs::copy_file(PENDROK_IDENTITY_CLIENT_APK, apk);
  std::vector<std::string> arguments{"batch", utf8Path(apk), utf8Path(work.path() / "out")};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const fs::path changes = work.path() / ("name" + std::to_string(i) + ".ini");
    test::writeRaw(changes, "[rebrand]\nappName = " + names[i] + "\npackageName = com.brand.n" + std::to_string(i) + "\n");
    arguments.push_back(utf8Path(changes));
  }
  const CliRun batch = program.run(arguments);
  ASSERT_EQ(batch.exitStatus, 0) << batch.out << batch.err;
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const fs::path variant = work.path() / "out" / ("name" + std::to_string(i) + ".apk");
    const std::string info = badging(variant);
    for (const std::string label : {"application-label:'", "application-label-fr:'", "application-label-zh-TW:'"}) {
      EXPECT_NE(info.find(label + asBadgingPrints(names[i]) + "'\n"), std::string::npos)
          << label << names[i] << " not in\n" << info;
    }
    // The reader shows it back the same from apktool's unpack of the variant.
    const fs::path copy = work.path() / "again" / ("name" + std::to_string(i) + ".apk");
    fs::create_directories(copy.parent_path());
    fs::copy_file(variant, copy);
    const CliRun unpack = program.run({"unpack", utf8Path(copy)});
    ASSERT_EQ(unpack.exitStatus, 0) << unpack.out << unpack.err;
    EXPECT_NE(unpack.out.find("\nappName: " + names[i] + "\n"), std::string::npos) << unpack.out;
  }
}

// ---- clients this project did not make --------------------------------------

struct RealClient {
  const char* name;
  const char* version;   // of the npm package io.appium.settings
  const char* apkEntry;  // the package inside its tarball
};

void PrintTo(const RealClient& client, std::ostream* out) { *out << client.name; }

// The client's package, fetched once with npm into the build's cache; empty
// (with the reason in `why`) when the registry cannot be reached.
fs::path fetchedClient(const RealClient& client, std::string& why) {
  const fs::path cache = fs::path(PENDROK_REAL_CLIENTS_DIR) / ("io.appium.settings-" + std::string(client.version));
  const fs::path apk = cache / "client.apk";
  if (fs::exists(apk)) return apk;
  fs::create_directories(cache);
  const std::string spec = "io.appium.settings@" + std::string(client.version);
  const CliRun pack = runToolCapturing(
      "timeout", {"180", "npm", "pack", spec, "--silent", "--pack-destination", utf8Path(cache)});
  const fs::path tarball = cache / ("io.appium.settings-" + std::string(client.version) + ".tgz");
  if (pack.exitStatus != 0 || !fs::exists(tarball)) {
    why = "npm pack " + spec + " failed (exit " + std::to_string(pack.exitStatus) + "): " + pack.err;
    return {};
  }
  const CliRun extract = runToolCapturing(
      "tar", {"-xzf", utf8Path(tarball), "-C", utf8Path(cache), std::string("package/") + client.apkEntry});
  const fs::path extracted = cache / "package" / client.apkEntry;
  if (extract.exitStatus != 0 || !fs::exists(extracted)) {
    why = "the tarball of " + spec + " holds no " + client.apkEntry + ": " + extract.err;
    return {};
  }
  fs::rename(extracted, apk);
  return apk;
}

class CliRealClient : public CliVariantsRun, public testing::WithParamInterface<RealClient> {};

TEST_P(CliRealClient, ARebrandedRealClientKeepsItsClassesAndShowsTheNameTyped) {
  std::string why;
  const fs::path fetched = fetchedClient(GetParam(), why);
  if (fetched.empty()) GTEST_SKIP() << "the npm registry cannot be reached, no real client to test: " << why;
  const fs::path apk = work.path() / "settings.apk";
  fs::copy_file(fetched, apk);
  test::writeRaw(work.path() / "brand.ini", "[rebrand]\nappName = Tom's \"Game\" & 龙\\城\npackageName = com.brand.settings\n");
  const CliRun rebrand = apktoolRoad(apk, work.path() / "brand.ini");
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  expectRunsLikeItsOriginal(work.path() / "settings" / "dist" / "new_settings.apk", apk, work.path() / "settings",
                            "com.brand.settings", "Tom's \"Game\" & 龙\\城");
}

INSTANTIATE_TEST_SUITE_P(
    OldAndNew, CliRealClient,
    testing::Values(RealClient{"RelativeNamesOfAnAntEraBuild", "2.0.0", "bin/settings_apk-debug.apk"},
                    RealClient{"WholeNamesOfAGradleBuild", "5.12.0", "apks/settings_apk-debug.apk"}),
    [](const testing::TestParamInfo<RealClient>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::cli_test
