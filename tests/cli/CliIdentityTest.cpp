// A new name and package on a client not made for this tool: the re-branded
// client builds, shows its new name in every language, keeps its classes,
// and moves every identifier Android requires to be unique on a device, so
// that it installs beside the original and beside other variants.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/cli/CliProgram.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

// Runs the command-line program on a copy of a prepared client package, then looks at each result
// in two ways: aapt tells what the finished package reports, and apktool unpacks it so that the
// manifest, smali code and string resources can be searched as text. Manifests are reduced to sets
// of identifiers, which can be matched exactly or checked for overlap between packages. The first
// test follows one re-brand in detail; the second builds two variants in a batch, compares them
// with their source, and re-brands one of them again.
const std::string kOldPackage = "com.example.unlock";

// The identifiers of a manifest that must be unique on a device: provider
// authorities and the names of the permissions it defines.
std::set<std::string> uniqueIdentifiers(const std::string& manifest) {
  // One set holds both kinds of identifier, so repeats collapse and its size counts distinct
  // names.
  std::set<std::string> found;
  // The pattern needs a manifest in text form, as apktool writes it; the one inside a package is
  // binary XML.
  static const std::regex authorities("android:authorities=\"([^\"]*)\"");
  for (std::sregex_iterator it(manifest.begin(), manifest.end(), authorities), end; it != end; ++it) {
    const std::string list = (*it)[1];
    std::size_t start = 0;
    // One attribute can hold several authorities separated by semicolons. For "a;b" the first pass
    // takes "a" and moves start to 2; the second finds no semicolon, takes "b" and stops. An empty
    // attribute or a trailing semicolon adds an empty string.
    for (;;) {
      const std::size_t semicolon = list.find(';', start);
      found.insert(list.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
      if (semicolon == std::string::npos) break;
      start = semicolon + 1;
    }
  }
  // The "<" directly before "permission" keeps uses-permission elements out, since those request a
  // permission and do not define it. A definition matches only when android:name is its first
  // attribute.
  static const std::regex permissions("<permission android:name=\"([^\"]*)\"");
  for (std::sregex_iterator it(manifest.begin(), manifest.end(), permissions), end; it != end; ++it) {
    found.insert((*it)[1]);
  }
  return found;
}

class CliIdentity : public testing::Test {
 protected:
  // Each test works on its own copy, because the program creates its project directory beside the
  // package it is given.
  void SetUp() override {
    fs::create_directories(work.path() / "client");
    fs::copy_file(PENDROK_IDENTITY_CLIENT_APK, apk);
  }

  // The package unpacked with apktool into a directory of its own.
  fs::path unpacked(const fs::path& package, const std::string& name) const {
    // Each call in a test needs a name of its own: -f lets apktool replace an existing directory,
    // so a reused name would lose the earlier result.
    const fs::path directory = work.path() / "unpacked" / name;
    const CliRun run = runToolCapturing(
        "java", {"-jar", utf8Path(program.directory() / "apktool.jar"), "d", utf8Path(package), "-o",
                 utf8Path(directory), "-f"});
    // An ASSERT cannot be used in a function that returns a value, so after a failed unpack the
    // test carries on with the path.
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    return directory;
  }

  // Must stay declared before apk, whose initializer calls work.path(); members are initialized in
  // declaration order.
  test::TempDir work;
  fs::path apk = work.path() / "client" / "identity.apk";
  CliProgram program;
};

TEST_F(CliIdentity, ANewNameAndPackageChangeOnlyWhatTheyShould) {
  test::writeRaw(work.path() / "brand.ini", "[rebrand]\nappName = 解锁\npackageName = com.brand.opener\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  const std::size_t packageLine = rebrand.out.find("应用包修改成功");
  // The eight places are the two provider authorities, two permission definitions, two
  // uses-permission entries, one android:permission attribute, and the authority string in
  // Unlock.smali.
  const std::size_t identifiersLine = rebrand.out.find("已同步修改包名相关标识 8 处：provider 2、permission 5、代码字符串 1");
  ASSERT_NE(identifiersLine, std::string::npos) << rebrand.out;
  // Also fails if the package line is missing: npos is the largest size_t, so it cannot be less
  // than a position that was found.
  EXPECT_LT(packageLine, identifiersLine);
  const fs::path signedApk = work.path() / "client" / "identity" / "dist" / "new_identity.apk";
  ASSERT_TRUE(fs::exists(signedApk));

  {
    SCOPED_TRACE("aapt reads the new label and package");
    const CliRun badging = runToolCapturing("aapt", {"dump", "badging", utf8Path(signedApk)});
    ASSERT_EQ(badging.exitStatus, 0) << badging.err;
    EXPECT_NE(badging.out.find("package: name='com.brand.opener'"), std::string::npos) << badging.out;
    for (const char* label : {"application-label:'解锁'", "application-label-fr:'解锁'",
                              "application-label-zh-TW:'解锁'", "launchable-activity: name='com.example.unlock.Unlock'"}) {
      EXPECT_NE(badging.out.find(label), std::string::npos) << label << " not in\n" << badging.out;
    }
  }

  const fs::path again = unpacked(signedApk, "rebranded");
  const std::string manifest = test::readRaw(again / "AndroidManifest.xml");
  {
    SCOPED_TRACE("class names, actions and the partner's authority stay");
    // The classes stay where they are in the code, so a manifest naming them under the new package
    // would point at classes that do not exist.
    for (const std::string kept :
         {"android:name=\"com.example.unlock.Unlock\"", "android:name=\"com.example.unlock.UnlockApplication\"",
          "android:name=\"com.example.unlock.UnlockReceiver\"", "android:name=\"com.example.unlock.UnlockSyncProvider\"",
          "android:name=\"com.example.unlock.Unlock.PUSH\"", "com.partner.shared.sync"}) {
      EXPECT_NE(manifest.find(kept), std::string::npos) << kept << " not in\n" << manifest;
    }
  }
  {
    SCOPED_TRACE("every other authority and permission is under the new package");
    // Comparing the whole set also catches an identifier left under the old package or an
    // unexpected extra one, which searching for single names would miss.
    EXPECT_EQ(uniqueIdentifiers(manifest),
              (std::set<std::string>{"com.brand.opener.fileprovider", "com.brand.opener.sync", "com.partner.shared.sync",
                                     "com.brand.opener.permission.UNLOCK_PUSH",
                                     "com.brand.opener.DYNAMIC_RECEIVER_NOT_EXPORTED_PERMISSION"}));
    // Requests and guards have to follow the renamed definitions, or they would refer to a
    // permission this package no longer defines.
    for (const std::string used :
         {"<uses-permission android:name=\"com.brand.opener.permission.UNLOCK_PUSH\"/>",
          "<uses-permission android:name=\"com.brand.opener.DYNAMIC_RECEIVER_NOT_EXPORTED_PERMISSION\"/>",
          "android:permission=\"com.brand.opener.permission.UNLOCK_PUSH\""}) {
      EXPECT_NE(manifest.find(used), std::string::npos) << used << " not in\n" << manifest;
    }
  }
  {
    SCOPED_TRACE("the code's authority moves, its class name stays");
    const std::string code = test::readRaw(again / "smali/com/example/unlock/Unlock.smali");
    // Both strings start with the old package, so replacing that prefix everywhere would break the
    // class name, while leaving both would make the code ask for an authority the manifest no
    // longer declares.
    EXPECT_NE(code.find("const-string v0, \"com.brand.opener.fileprovider\""), std::string::npos) << code;
    EXPECT_NE(code.find("const-string v0, \"com.example.unlock.Unlock\""), std::string::npos) << code;
  }
  {
    SCOPED_TRACE("the name in every language; a string named after the app keeps its name");
    for (const char* folder : {"values", "values-zh-rTW", "values-fr"}) {
      const std::string strings = test::readRaw(again / "res" / folder / "strings.xml");
      EXPECT_NE(strings.find("<string name=\"app_name\">解锁</string>"), std::string::npos) << folder << strings;
      // This resource's name contains the old app name; the new label belongs in string values,
      // not in the names that code and other resources refer to.
      EXPECT_NE(strings.find("<string name=\"Unlock_hint\">"), std::string::npos) << folder << strings;
    }
    EXPECT_NE(test::readRaw(again / "res/values/strings.xml").find("Tap to 解锁"), std::string::npos);
  }
}

TEST_F(CliIdentity, APackageChangeAloneWorksAndTwoVariantsInstallBesideEachOther) {
  const fs::path changes = work.path() / "variants";
  fs::create_directories(changes);
  test::writeRaw(changes / "north.ini", "[rebrand]\npackageName = com.brand.north\n");
  test::writeRaw(changes / "south.ini", "[rebrand]\nappName = 南区\npackageName = com.brand.south\n");
  const fs::path output = work.path() / "out";
  const CliRun batch = program.run({"batch", utf8Path(apk), utf8Path(output), utf8Path(changes / "north.ini"),
                                    utf8Path(changes / "south.ini")});
  ASSERT_EQ(batch.exitStatus, 0) << batch.out << batch.err;
  // This variant sets no appName, so the full count shows that moving identifiers depends on
  // packageName alone.
  EXPECT_NE(test::readRaw(output / "logs" / "north.log").find("已同步修改包名相关标识 8 处"), std::string::npos);

  const std::set<std::string> original =
      uniqueIdentifiers(test::readRaw(unpacked(apk, "original") / "AndroidManifest.xml"));
  const std::set<std::string> north =
      uniqueIdentifiers(test::readRaw(unpacked(output / "north.apk", "north") / "AndroidManifest.xml"));
  const std::set<std::string> south =
      uniqueIdentifiers(test::readRaw(unpacked(output / "south.apk", "south") / "AndroidManifest.xml"));
  // Three authorities and two permissions. Without this check, a pattern that matched nothing
  // would leave the comparisons below with nothing to compare, and they would pass.
  ASSERT_EQ(original.size(), 5u);
  const std::string partner = "com.partner.shared.sync";
  // Overlap is symmetric, so looking up one set's names in the other is enough for each pair.
  for (const auto& [a, b] : {std::pair{&original, &north}, std::pair{&original, &south}, std::pair{&north, &south}}) {
    for (const std::string& identifier : *a) {
      if (identifier != partner) {
        EXPECT_FALSE(b->contains(identifier)) << identifier << " is in both";
      }
    }
  }
  // The north variant kept its name: nothing asked, nothing to change.
  const CliRun badging = runToolCapturing("aapt", {"dump", "badging", utf8Path(output / "north.apk")});
  EXPECT_NE(badging.out.find("application-label:'Unlock'"), std::string::npos) << badging.out;
  EXPECT_NE(badging.out.find("package: name='com.brand.north'"), std::string::npos) << badging.out;

  // A package this tool built is a client like any other: re-branded again,
  // its identifiers move from the variant's package to the next one.
  fs::create_directories(work.path() / "again");
  // A separate directory gives this run its own project, again/north, with the result in its dist
  // directory.
  fs::copy_file(output / "north.apk", work.path() / "again" / "north.apk");
  test::writeRaw(work.path() / "east.ini", "[rebrand]\nappName = 东区\npackageName = com.brand.east\n");
  const CliRun again = program.run(
      {"rebrand", utf8Path(work.path() / "again" / "north.apk"), utf8Path(work.path() / "east.ini")});
  ASSERT_EQ(again.exitStatus, 0) << again.out << again.err;
  // The same count as before shows that the first re-brand left no identifier behind: each of the
  // eight is now found under com.brand.north.
  EXPECT_NE(again.out.find("已同步修改包名相关标识 8 处"), std::string::npos) << again.out;
  const std::set<std::string> east = uniqueIdentifiers(
      test::readRaw(unpacked(work.path() / "again" / "north" / "dist" / "new_north.apk", "east") /
                    "AndroidManifest.xml"));
  EXPECT_EQ(east, (std::set<std::string>{"com.brand.east.fileprovider", "com.brand.east.sync",
                                         "com.partner.shared.sync", "com.brand.east.permission.UNLOCK_PUSH",
                                         "com.brand.east.DYNAMIC_RECEIVER_NOT_EXPORTED_PERMISSION"}));
}

}  // namespace
}  // namespace pendrok::cli_test
