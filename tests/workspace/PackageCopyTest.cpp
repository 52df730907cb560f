// A package made from another one with entries left out and others written
// anew from files: the copy the re-branding of a client's assets makes from
// the original package, with the old signature left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/workspace/ZipFixture.h"
#include "package/PackageCopy.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;

// Keeps the archive's own order, so comparing the result with a list checks the order of the
// entries too.
std::vector<std::string> namesOf(const test::ParsedArchive& archive) {
  std::vector<std::string> names;
  for (const test::ParsedEntry& entry : archive.entries) names.push_back(entry.name);
  return names;
}

class PackageCopyTest : public ::testing::Test {
 protected:
  // Builds an original with three signature files, a META-INF/services entry that must survive
  // their removal, and a deflated version.dat for the first test to replace. The two files beside
  // it are the sources of the entries written anew.
  void SetUp() override {
    original = test::buildZip({{.name = "AndroidManifest.xml", .content = std::string(90, 'm'), .deflated = true},
                               {.name = "assets/version.dat", .content = "1.0.5\r\n", .deflated = true},
                               {.name = "META-INF/MANIFEST.MF", .content = "Manifest-Version: 1.0\r\n", .deflated = true},
                               {.name = "META-INF/CERT.SF", .content = "sf", .deflated = true},
                               {.name = "META-INF/CERT.RSA", .content = "rsa"},
                               {.name = "META-INF/services/a.b", .content = "kept"},
                               {.name = "res/a.png", .content = "picture"}},
                              "the comment")
                   .bytes;
    test::writeRaw(directory.path() / "in.apk", original);
    test::writeRaw(directory.path() / "version.dat", "2.1.0\r\n");
    test::writeRaw(test::fsPath(directory.file("新的.png")), std::string(5001, 'p'));
  }

  ZipOutcome copy(const PackageCopyPlan& plan) {
    return copyPackage(directory.file("in.apk"), directory.file("out.apk"), plan);
  }

  test::TempDir directory;
  std::string original;
};

TEST_F(PackageCopyTest, ReplacedEntriesKeepTheirPlaceAddedOnesComeLastTheOldSignatureGoes) {
  PackageCopyPlan plan;
  plan.leaveOut = [](const ZipEntry& entry) { return isSignatureEntry(entry.name); };
  // The first string is the entry's name in the package, the second the file on disk. The new
  // picture is listed ahead of the replacement, so its place at the end of the output comes from
  // its being new and not from the order of this list.
  plan.storedFiles = {{"assets/新的.png", directory.file("新的.png")},
                      {"assets/version.dat", directory.file("version.dat")}};
  const ZipOutcome outcome = copy(plan);
  ASSERT_TRUE(outcome.ok()) << test::utf8(describeZipOutcome(outcome));
  EXPECT_EQ(test::readRaw(directory.path() / "in.apk"), original);

  const test::ParsedArchive before = test::parseZip(original);
  const test::ParsedArchive after = test::parseZip(test::readRaw(directory.path() / "out.apk"));
  // Seven entries less three signature files plus one added make five. The indices used below rest
  // on this order.
  EXPECT_EQ(namesOf(after), (std::vector<std::string>{"AndroidManifest.xml", "assets/version.dat",
                                                      "META-INF/services/a.b", "res/a.png", "assets/新的.png"}));
  EXPECT_EQ(after.comment, "the comment");

  const test::ParsedEntry& version = after.entries[1];
  EXPECT_EQ(version.method, 0) << "written stored";
  EXPECT_EQ(version.data, "2.1.0\r\n");
  EXPECT_EQ(version.crc, test::crcOf("2.1.0\r\n"));
  EXPECT_EQ(version.dataOffset % 4, 0u);
  EXPECT_EQ(version.time, before.entries[1].time) << "the time of the entry it replaces";
  EXPECT_EQ(version.externalAttributes, before.entries[1].externalAttributes);

  const test::ParsedEntry& added = after.entries[4];
  EXPECT_EQ(added.method, 0);
  EXPECT_EQ(added.flags & 0x800, 0x800) << "a UTF-8 name says so";
  EXPECT_TRUE(added.data == std::string(5001, 'p'));
  EXPECT_EQ(added.crc, test::crcOf(std::string(5001, 'p')));
  EXPECT_EQ(added.dataOffset % 4, 0u);

  // The entries copied keep their bytes.
  EXPECT_EQ(after.entries[0].data, before.entries[0].data);
  // res/a.png moves from index 6 to 3 because the three signature files ahead of it are gone.
  EXPECT_EQ(after.entries[3].data, before.entries[6].data);
}

// The outcome names the entry that was to be written, not the path that could not be read, so a
// message can point to a place in the package.
TEST_F(PackageCopyTest, AFileThatCannotBeReadLeavesNoPackage) {
  PackageCopyPlan plan;
  plan.storedFiles = {{"assets/version.dat", directory.file("no-such-file")}};
  const ZipOutcome outcome = copy(plan);
  EXPECT_EQ(outcome.problem, ZipProblem::AddedFileUnreadable);
  EXPECT_EQ(outcome.entry, "assets/version.dat");
  EXPECT_FALSE(fs::exists(directory.path() / "out.apk"));
}

// A copy given up midway (a cancel) leaves the output as it was: an earlier
// package there stays, and no partial copy is left beside it.
TEST_F(PackageCopyTest, ACopyStoppedMidwayLeavesTheOutputAsItWas) {
  test::writeRaw(directory.path() / "out.apk", "the earlier package");
  int asked = 0;
  PackageCopyPlan plan;
  plan.storedFiles = {{"assets/version.dat", directory.file("version.dat")}};
  plan.stopped = [&asked] { return ++asked > 3; };  // after three entries
  const ZipOutcome outcome = copy(plan);
  EXPECT_EQ(outcome.problem, ZipProblem::Stopped);
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(test::readRaw(directory.path() / "out.apk"), "the earlier package");
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"in.apk", "out.apk", "version.dat", "新的.png"}));

  plan.stopped = [] { return false; };
  EXPECT_TRUE(copy(plan).ok());
}

// Signing takes a package as it is only when alignPackage would change
// nothing that matters: a stored entry off its boundary, a data descriptor
// or an archive the copier refuses each send it through the copy.
TEST_F(PackageCopyTest, APackageIsAlignedOnlyAsTheCopierLeavesIt) {
  ASSERT_TRUE(alignPackage(directory.file("in.apk"), directory.file("aligned.apk")).ok());
  EXPECT_TRUE(isPackageAligned(directory.file("aligned.apk")));

  struct Case {
    const char* what;
    std::vector<test::FixtureEntry> entries;
  };
  // The second name has 18 characters, so its data starts at 30 + 18 = 48: on 4, but not on the
  // 4096 that a stored .so needs. The third entry is deflated and needs no boundary, so its data
  // descriptor alone rules it out.
  const Case unaligned[] = {
      // A one-byte name puts the stored data at 30 + 1: off 4.
      {"stored data off 4 bytes", {{.name = "a", .content = "stored"}}},
      {"a stored .so off its page", {{.name = "lib/x86/libgame.so", .content = std::string(64, 's')}}},
      {"sizes in a data descriptor",
       {{.name = "abcd/ef.txt", .content = "deflated", .deflated = true, .dataDescriptor = true}}},
  };
  // Each round writes over the same two files. The answer has to change from false to true through
  // the copy, which ties isPackageAligned to what alignPackage really produces.
  for (const Case& fixture : unaligned) {
    const fs::path path = directory.path() / "case.apk";
    test::writeRaw(path, test::buildZip(fixture.entries).bytes);
    EXPECT_FALSE(isPackageAligned(test::textPath(path))) << fixture.what;
    ASSERT_TRUE(alignPackage(test::textPath(path), directory.file("case-aligned.apk")).ok()) << fixture.what;
    EXPECT_TRUE(isPackageAligned(directory.file("case-aligned.apk"))) << fixture.what;
  }
  test::writeRaw(directory.path() / "not-a-zip.apk", "PK but no archive");
  // A file that is no archive and one that does not exist both give a plain false, so the caller
  // cannot tell them from a misaligned package.
  EXPECT_FALSE(isPackageAligned(directory.file("not-a-zip.apk")));
  EXPECT_FALSE(isPackageAligned(directory.file("no-such.apk")));
}

// A name counts in either letter case, but the file has to lie directly in META-INF, have
// something before its extension, and end with that extension. So meta-inf/cert.rsa is one, while
// META-INF/.SF, META-INF/services/x.SF and META-INF/MANIFEST.MF.bak are not.
TEST(SignatureEntries, OnlyTheManifestAndSignatureFilesOfMetaInf) {
  for (const char* name : {"META-INF/MANIFEST.MF", "META-INF/CERT.SF", "META-INF/CERT.RSA", "META-INF/KEY.DSA",
                           "META-INF/KEY.EC", "meta-inf/cert.rsa", "META-INF/ANDROIDD.SF"}) {
    EXPECT_TRUE(isSignatureEntry(name)) << name;
  }
  for (const char* name : {"META-INF/services/x.SF", "META-INF/", "META-INF/.SF", "META-INF/com/android/build.RSA",
                           "assets/CERT.RSA", "META-INF/MANIFEST.MF.bak", "META-INF/version.txt"}) {
    EXPECT_FALSE(isSignatureEntry(name)) << name;
  }
}

}  // namespace
}  // namespace pendrok
