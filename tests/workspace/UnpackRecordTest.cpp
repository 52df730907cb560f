// The unpack record: a build tells from it whether a project differs from the
// package it was unpacked from only under assets/, and which asset files
// were written or removed since. Anything it cannot show (another package, a
// change elsewhere, a damaged record) must send the build to apktool.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "tests/support/TestSupport.h"
#include "tests/workspace/ZipFixture.h"
#include "workspace/UnpackRecord.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;

// The fixture builds a small package and the tree unpacked from it, then has writeUnpackRecord
// note their state. Tests edit the tree, the package or the record and ask changesSinceUnpack what
// differs: it returns the asset files written and removed, or nothing at all when the build cannot
// rely on the record. The members are public because the case tables hold lambdas that edit
// through a reference to the fixture, and the table tests call SetUp() again for each case.
class UnpackRecordTest : public testing::Test {
 public:
  void SetUp() override {
    test::writeRaw(apk, test::buildZip({{.name = "AndroidManifest.xml", .content = "binary manifest"},
                                        {.name = "classes.dex", .content = "dex"},
                                        {.name = "assets/update.ini", .content = "server=a.example.com", .deflated = true},
                                        {.name = "assets/sub/bundle.dat", .content = "bundle bytes"},
                                        {.name = "META-INF/CERT.SF", .content = "old signature"}})
                            .bytes);
    // The tree as apktool leaves it: decoded files, the assets as they are.
    write("AndroidManifest.xml", "<manifest package=\"com.example\"/>");
    write("apktool.yml", "version: 2.7.0");
    write("smali/com/example/Main.smali", ".class Lcom/example/Main;");
    write("assets/update.ini", "server=a.example.com");
    write("assets/sub/bundle.dat", "bundle bytes");
    // Comes last, since the record describes the package and tree as they are at this moment; a
    // file written afterwards counts as a change.
    ASSERT_TRUE(writeUnpackRecord(test::textPath(apk), layout));
  }

  void write(const std::string& relative, const std::string& bytes) {
    fs::create_directories((project / relative).parent_path());
    test::writeRaw(project / relative, bytes);
  }
  // A later write: a time past the record's, as an operator's edit has.
  void rewrite(const std::string& relative, const std::string& bytes) {
    // Read before writing, so the new time is exactly five seconds past the old one however coarse
    // the clock is. The file must exist already, or this call throws.
    const fs::file_time_type before = fs::last_write_time(project / relative);
    write(relative, bytes);
    fs::last_write_time(project / relative, before + std::chrono::seconds(5));
  }

  // Members are initialised in the order declared: `apk` and `project` need `dir`, and `layout`
  // needs `project`.
  test::TempDir dir;
  fs::path apk = dir.path() / "client.apk";
  fs::path project = dir.path() / "client";
  ProjectLayout layout{test::textPath(project), u"client.apk"};
};

TEST_F(UnpackRecordTest, AProjectAsUnpackedDiffersInNothing) {
  const std::optional<AssetChanges> changes = changesSinceUnpack(layout);
  ASSERT_TRUE(changes);
  EXPECT_EQ(changes->packagePath, test::textPath(apk));
  EXPECT_TRUE(changes->written.empty());
  EXPECT_TRUE(changes->removed.empty());
}

struct AssetCase {
  const char* name;
  std::function<void(UnpackRecordTest&)> edit;
  std::vector<std::string> written;
  std::vector<std::string> removed;
};

// Rewriting the same bytes moves only the time and must not be reported, so a newer time alone
// does not make an asset changed.
TEST_F(UnpackRecordTest, AssetEditsAreNamedAndNothingElse) {
  const AssetCase cases[] = {
      {"changed", [](UnpackRecordTest& t) { t.rewrite("assets/update.ini", "server=b.example.com"); },
       {"assets/update.ini"}, {}},
      {"grown", [](UnpackRecordTest& t) { t.rewrite("assets/sub/bundle.dat", "bundle bytes and more"); },
       {"assets/sub/bundle.dat"}, {}},
      {"written again with the same bytes",
       [](UnpackRecordTest& t) { t.rewrite("assets/update.ini", "server=a.example.com"); }, {}, {}},
      {"added", [](UnpackRecordTest& t) { t.write("assets/new/extra.txt", "new"); }, {"assets/new/extra.txt"}, {}},
      {"removed", [](UnpackRecordTest& t) { fs::remove(t.project / "assets/sub/bundle.dat"); }, {},
       {"assets/sub/bundle.dat"}},
      {"what the build writes",
       [](UnpackRecordTest& t) {
         // build/ and dist/ lie outside assets/ but hold the build's own output; counting them
         // would make every build after the first look like a change elsewhere.
         t.write("build/apk/classes.dex", "built");
         t.write("dist/client.apk", "built package");
       },
       {}, {}},
  };
  for (const AssetCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();  // a fresh project and record for each case
    c.edit(*this);
    const std::optional<AssetChanges> changes = changesSinceUnpack(layout);
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->written, c.written);
    EXPECT_EQ(changes->removed, c.removed);
    // SetUp() overwrites files but deletes none. Without this, assets/new/extra.txt from the
    // "added" case would still be there in the "removed" case and be listed as written.
    fs::remove_all(project);
  }
}

// A file system whose clock is coarse gives a change made in the same tick
// as the unpack the recorded size and time: the checksum tells.
TEST_F(UnpackRecordTest, AChangeThatKeepsTheRecordedSizeAndTimeIsStillSeen) {
  const fs::path ini = project / "assets/update.ini";
  const fs::file_time_type unpackedAt = fs::last_write_time(ini);
  // One letter differs, so the length stays at 20 bytes and the size gives nothing away.
  write("assets/update.ini", "server=b.example.com");
  fs::last_write_time(ini, unpackedAt);
  // The record gets the asset's time as well, as if both had been written in the same clock tick.
  // An asset no older than its record is the situation in which matching size and time prove
  // nothing.
  fs::last_write_time(project / std::string(kUnpackRecordName.begin(), kUnpackRecordName.end()), unpackedAt);

  const std::optional<AssetChanges> changes = changesSinceUnpack(layout);
  ASSERT_TRUE(changes);
  EXPECT_EQ(changes->written, std::vector<std::string>{"assets/update.ini"});
}

// Each case must give an empty optional, not an empty list of changes: an empty list would tell
// the build that nothing differs.
TEST_F(UnpackRecordTest, AnythingElseSendsTheBuildToApktool) {
  const std::pair<const char*, std::function<void(UnpackRecordTest&)>> cases[] = {
      {"manifest changed", [](UnpackRecordTest& t) { t.rewrite("AndroidManifest.xml", "<manifest package=\"com.x\"/>"); }},
      {"smali added", [](UnpackRecordTest& t) { t.write("smali/com/example/Other.smali", ".class Other"); }},
      {"smali removed", [](UnpackRecordTest& t) { fs::remove(t.project / "smali/com/example/Main.smali"); }},
      {"a picture added at the top", [](UnpackRecordTest& t) { t.write("icon.png", "png"); }},
      {"package replaced",
       [](UnpackRecordTest& t) {
         test::writeRaw(t.apk, test::buildZip({{.name = "assets/update.ini", .content = "other"}}).bytes);
       }},
      {"package touched",
       [](UnpackRecordTest& t) {
         // The bytes stay the same and only the time moves, yet the package no longer counts as
         // the one recorded.
         fs::last_write_time(t.apk, fs::last_write_time(t.apk) + std::chrono::seconds(5));
       }},
      {"package gone", [](UnpackRecordTest& t) { fs::remove(t.apk); }},
      {"record gone",
       [](UnpackRecordTest& t) {
         fs::remove(t.project / std::string(kUnpackRecordName.begin(), kUnpackRecordName.end()));
       }},
      {"record cut short",
       [](UnpackRecordTest& t) {
         const fs::path record = t.project / std::string(kUnpackRecordName.begin(), kUnpackRecordName.end());
         const std::string bytes = test::readRaw(record);
         // Dropping just three bytes leaves nearly the whole record readable, so the damage has to
         // be noticed at its very end.
         test::writeRaw(record, bytes.substr(0, bytes.size() - 3));
       }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    // Also puts back the package and record that an earlier case replaced, touched or deleted.
    SetUp();
    edit(*this);
    EXPECT_FALSE(changesSinceUnpack(layout));
    fs::remove_all(project);
  }
}

// No record for a package the copier cannot read: every build takes apktool.
TEST(UnpackRecord, APackageThatIsNoZipArchiveGetsNoRecord) {
  test::TempDir dir;
  test::writeRaw(dir.path() / "client.apk", "not a zip archive");
  fs::create_directories(dir.path() / "client" / "assets");
  test::writeRaw(dir.path() / "client" / "assets" / "a.ini", "a");
  const ProjectLayout layout(test::textPath(dir.path() / "client"), u"client.apk");
  // The failed write must leave nothing behind that the query below could take for a record.
  EXPECT_FALSE(writeUnpackRecord(test::textPath(dir.path() / "client.apk"), layout));
  EXPECT_FALSE(changesSinceUnpack(layout));
}

}  // namespace
}  // namespace pendrok
