// The check of a package before any work on it: every entry read back as its
// records describe it, an entry whose name holds a carriage return, a line
// feed or a NUL refused, and the first problem named with its entry and
// cause; archive features only Pendrok's own reader lacks are left to apktool.
// The archives are written by the tests (ZipFixture) and spoiled in one place.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/workspace/ZipFixture.h"
#include "package/PackageCheck.h"
#include "package/ZipArchive.h"

namespace pendrok {
namespace {

using test::FixtureEntry;

std::vector<FixtureEntry> soundEntries() {
  return {{.name = "AndroidManifest.xml", .content = std::string(300, 'm'), .deflated = true},
          {.name = "resources.arsc", .content = "table bytes"},
          {.name = "classes.dex", .content = std::string(5000, 'd') + "end", .deflated = true, .dataDescriptor = true},
          {.name = "assets/龙城/version.dat", .content = "1.0.0\n"}};
}

// Entry 1 (stored) and entry 2 (deflated, with a data descriptor) are the ones spoiled.
struct PackageCase {
  const char* name;
  void (*spoil)(test::FixtureArchive& archive);
  ZipProblem problem;
  std::string entry;  // the entry the outcome names, if any
};

void PrintTo(const PackageCase& testCase, std::ostream* out) { *out << testCase.name; }

// The entry's name changed in both of its records, its length kept.
void rename(test::FixtureArchive& a, std::size_t index, const std::string& name) {
  a.bytes.replace(a.centralRecords[index] + 46, name.size(), name);
  a.bytes.replace(a.localHeaders[index] + 30, name.size(), name);
}

// The entry's data offset, from its local header.
std::size_t dataOf(const test::FixtureArchive& a, std::size_t index) {
  const std::size_t local = a.localHeaders[index];
  return local + 30 + test::get16(a.bytes, local + 26) + test::get16(a.bytes, local + 28);
}

const PackageCase kCases[] = {
    {"Sound", [](test::FixtureArchive&) {}, ZipProblem::None, ""},
    {"LineFeedInAName", [](test::FixtureArchive& a) { rename(a, 1, "resources\narsc"); },
     ZipProblem::UnsafeEntryName, "resources\narsc"},
    {"CarriageReturnInAName", [](test::FixtureArchive& a) { rename(a, 1, "resources.ars\r"); },
     ZipProblem::UnsafeEntryName, "resources.ars\r"},
    {"NulInAName", [](test::FixtureArchive& a) { rename(a, 1, std::string("resources\0arsc", 14)); },
     ZipProblem::UnsafeEntryName, std::string("resources\0arsc", 14)},
    {"StoredDataChanged", [](test::FixtureArchive& a) { a.bytes[dataOf(a, 1) + 3] ^= 0x20; },
     ZipProblem::WrongChecksum, "resources.arsc"},
    {"DeflatedDataThatIsNoDeflateStream",
     [](test::FixtureArchive& a) { std::fill_n(a.bytes.begin() + dataOf(a, 2), 4, '\xff'); },
     ZipProblem::BadCompressedData, "classes.dex"},
    {"DeflatedDataCutShortInItsRecords",
     [](test::FixtureArchive& a) {
       const std::uint32_t shorter = test::get32(a.bytes, a.centralRecords[2] + 20) / 2;
       test::put32(a.bytes, a.centralRecords[2] + 20, shorter);
     },
     ZipProblem::BadCompressedData, "classes.dex"},
    {"ContentLongerThanRecorded", [](test::FixtureArchive& a) { test::put32(a.bytes, a.centralRecords[2] + 24, 100); },
     ZipProblem::WrongSize, "classes.dex"},
    {"ContentShorterThanRecorded",
     [](test::FixtureArchive& a) { test::put32(a.bytes, a.centralRecords[2] + 24, 6000); }, ZipProblem::WrongSize,
     "classes.dex"},
    {"ChecksumOfAnotherContent", [](test::FixtureArchive& a) { test::put32(a.bytes, a.centralRecords[2] + 16, 7); },
     ZipProblem::WrongChecksum, "classes.dex"},
    {"UnknownMethod",
     [](test::FixtureArchive& a) {
       test::put16(a.bytes, a.centralRecords[2] + 10, 12);
       test::put16(a.bytes, a.localHeaders[2] + 8, 12);
     },
     ZipProblem::UnknownMethod, "classes.dex"},
    {"LocalNameNotTheCentralOne", [](test::FixtureArchive& a) { a.bytes[a.localHeaders[1] + 30] = 'R'; },
     ZipProblem::Damaged, "resources.arsc"},
    {"CutShort", [](test::FixtureArchive& a) { a.bytes.resize(a.bytes.size() - 30); }, ZipProblem::NotAZip, ""},
    {"NoZipAtAll", [](test::FixtureArchive& a) { a.bytes = "not a package\n"; }, ZipProblem::NotAZip, ""},
    // Features apktool may read although Pendrok's reader does not: its roads say so themselves.
    {"Zip64", [](test::FixtureArchive& a) { test::put16(a.bytes, a.endRecord + 10, 0xffff); }, ZipProblem::None, ""},
    {"Encrypted",
     [](test::FixtureArchive& a) {
       test::put16(a.bytes, a.centralRecords[2] + 8, 1);
       test::put16(a.bytes, a.localHeaders[2] + 6, 1);
     },
     ZipProblem::None, ""},
};

class PackageCheckTest : public ::testing::TestWithParam<PackageCase> {};

TEST_P(PackageCheckTest, NamesTheFirstProblemWithItsEntry) {
  test::TempDir directory;
  test::FixtureArchive archive = test::buildZip(soundEntries());
  GetParam().spoil(archive);
  test::writeRaw(directory.path() / "client.apk", archive.bytes);

  const ZipOutcome outcome = checkPackage(directory.file("client.apk"));
  EXPECT_EQ(outcome.problem, GetParam().problem) << test::utf8(describeZipOutcome(outcome));
  EXPECT_EQ(outcome.entry, GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(Archives, PackageCheckTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PackageCase>& info) { return std::string(info.param.name); });

TEST(PackageCheck, AMissingFileIsNamedSoAndAnUnreadableOneOtherwise) {
  test::TempDir directory;
  EXPECT_EQ(checkPackage(directory.file("gone.apk")).problem, ZipProblem::Missing);
  // A directory where the package should be: there, but no file to read.
  std::filesystem::create_directories(directory.path() / "folder.apk");
  EXPECT_EQ(checkPackage(directory.file("folder.apk")).problem, ZipProblem::CannotRead);
}

TEST(PackageCheck, AnEntrysContentGivesTheCauseOfItsFailure) {
  test::TempDir directory;
  test::FixtureArchive archive = test::buildZip(soundEntries());
  archive.bytes[dataOf(archive, 1)] ^= 1;
  test::writeRaw(directory.path() / "client.apk", archive.bytes);
  ZipOutcome why;
  const std::optional<ZipArchive> opened = ZipArchive::open(directory.file("client.apk"), why);
  ASSERT_TRUE(opened) << test::utf8(describeZipOutcome(why));
  EXPECT_EQ(opened->content(opened->entries()[1], why), std::nullopt);
  EXPECT_EQ(why.problem, ZipProblem::WrongChecksum);
  EXPECT_EQ(why.entry, "resources.arsc");
  // The sound entries read as they were written, the one of a data descriptor too.
  for (const std::size_t index : {0u, 2u, 3u}) {
    EXPECT_EQ(opened->content(opened->entries()[index], why), soundEntries()[index].content) << index;
    EXPECT_TRUE(why.ok()) << test::utf8(describeZipOutcome(why));
  }
}

TEST(PackageCheck, TheNameOfAnEntryShowsItsControlCharactersAsEscapes) {
  const char raw[] = "a\rb\nc\0d\te\x1b" "f\x7fg 龙城";
  EXPECT_EQ(printableEntryName(std::string_view(raw, sizeof raw - 1)),
            test::u("a\\rb\\nc\\0d\\te\\x1bf\\x7fg 龙城"));
  EXPECT_EQ(describeZipOutcome({ZipProblem::UnsafeEntryName, "assets/a\nb"}),
            test::u("安装包中有条目名含回车、换行或空字符，无法签名，Android 也无法读取：assets/a\\nb"));
  EXPECT_EQ(describeZipOutcome({ZipProblem::WrongChecksum, "classes.dex"}),
            test::u("安装包的条目已损坏（内容与 CRC-32 校验值不符）：classes.dex"));
}

}  // namespace
}  // namespace pendrok
