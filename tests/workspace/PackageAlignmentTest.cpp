// Aligning a package: every stored entry's data on 4 bytes (4096 for a
// shared library), every entry's data bytes, checksum, sizes, names and
// attributes kept, and the archive's comment; archives with features the
// copier does not handle are refused, leaving the input as it was and no
// output behind. The archives are written by the tests (ZipFixture), with
// the features real packages show, and checked by the tests' own reader and,
// where it is installed, by zipalign's own check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/workspace/ZipFixture.h"
#include "tests/workspace/ZipalignCheck.h"
#include "package/PackageCopy.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;
using test::FixtureEntry;

// Gives the boundary that expectKeptAndAligned demands of an entry's data. For a compressed entry
// it is 1, and as an offset % 1 is 0 the check then passes wherever the data lies. The suffix has
// to end the name: a stored "lib/a.so" needs 4096, while "assets/not.so.txt" needs 4.
std::size_t alignmentFor(const test::ParsedEntry& entry) {
  if (entry.method != 0) return 1;
  return entry.name.ends_with(".so") ? 4096 : 4;
}


// Lists the names directly inside a directory, folders included but not entered.
// directory_iterator has no fixed order, so the names are sorted to compare with a literal list.
// The tests use this to show that no temporary file stays behind.
std::vector<std::string> filesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every entry of `input` is in `output`, in the same order, with the same
// name, method, checksum, sizes, time, attributes, central extra field,
// comment and data bytes; only the data descriptor flag goes, the sizes
// being in the local header now. Each stored entry's data is aligned.
void expectKeptAndAligned(const std::string& input, const std::string& output) {
  const test::ParsedArchive before = test::parseZip(input);
  const test::ParsedArchive after = test::parseZip(output);
  EXPECT_EQ(after.comment, before.comment);
  // A mismatch returns from this helper alone, before the loop could index past the end of
  // after.entries; the calling test goes on.
  ASSERT_EQ(after.entries.size(), before.entries.size());
  for (std::size_t i = 0; i < before.entries.size(); ++i) {
    const test::ParsedEntry& was = before.entries[i];
    const test::ParsedEntry& is = after.entries[i];
    SCOPED_TRACE(was.name);
    EXPECT_EQ(is.name, was.name);
    EXPECT_EQ(is.method, was.method);
    // Clearing bit 3 leaves the other flags alone: 0x808, a UTF-8 name with a data descriptor,
    // becomes 0x800.
    EXPECT_EQ(is.flags, was.flags & ~8);
    EXPECT_EQ(is.crc, was.crc);
    EXPECT_EQ(is.compressedSize, was.compressedSize);
    EXPECT_EQ(is.size, was.size);
    EXPECT_EQ(is.time, was.time);
    EXPECT_EQ(is.date, was.date);
    EXPECT_EQ(is.internalAttributes, was.internalAttributes);
    EXPECT_EQ(is.externalAttributes, was.externalAttributes);
    EXPECT_EQ(is.centralExtra, was.centralExtra);
    EXPECT_EQ(is.comment, was.comment);
    EXPECT_TRUE(is.data == was.data) << "the data bytes differ";
    EXPECT_EQ(is.dataOffset % alignmentFor(is), 0u) << "data at " << is.dataOffset;
    // The sizes and checksum stand in the local header itself.
    EXPECT_EQ(test::get32(output, is.localHeader + 14), is.crc);
    // An input entry with a data descriptor may hold zeros in these local header fields, so the
    // output's raw bytes are read to show that they were filled in.
    EXPECT_EQ(test::get32(output, is.localHeader + 18), is.compressedSize);
    EXPECT_EQ(test::get32(output, is.localHeader + 22), is.size);
  }
}

// One archive to align. The name becomes part of the gtest test name, so it has to be unique and
// made of letters, digits or underscores.
struct ArchiveCase {
  const char* name;
  std::vector<FixtureEntry> entries;
  std::string comment;
};

// Makes content in which a shifted or lost block shows. Each step adds 7, and i >> 5 adds one more
// every 32 bytes, so the pattern does not simply repeat after 256 bytes: with seed 'r' (114) byte
// 0 is 114, byte 1 is 121, and byte 256 is 114 + 1792 + 8, which the cast cuts to 122.
std::string bytesOfSize(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + (i >> 5));
  return bytes;
}

// Each case puts its stored entries where only an alignment puts them right.
const ArchiveCase kArchiveCases[] = {
    {"StoredAndDeflatedEntries",
     {{.name = "AndroidManifest.xml", .content = std::string(300, 'm'), .deflated = true},
      {.name = "resources.arsc", .content = bytesOfSize(1001, 'r')},
      {.name = "classes.dex", .content = bytesOfSize(5000, 'd'), .deflated = true},
      {.name = "res/drawable/a.png", .content = "png"}},
     ""},
    {"DataDescriptors",
     {{.name = "x", .content = "1"},
      {.name = "classes.dex", .content = bytesOfSize(777, 'c'), .deflated = true, .dataDescriptor = true},
      {.name = "assets/a.txt", .content = std::string(99, 'a'), .deflated = true, .dataDescriptor = true,
       .descriptorSignature = false},
      {.name = "resources.arsc", .content = bytesOfSize(61, 'r'), .dataDescriptor = true}},
     ""},
    {"ExtraFieldsOfOddLength",
     {{.name = "a.bin", .content = "abc", .localExtra = std::string("\x01\x02\x03", 3)},
      {.name = "resources.arsc", .content = bytesOfSize(10, 'r'),
       .localExtra = std::string("\xfe\xca\x01\x00x", 5), .centralExtra = std::string("\xfe\xca\x01\x00x", 5)},
      {.name = "b.xml", .content = std::string(50, 'b'), .deflated = true, .localExtra = std::string("\x07", 1)}},
     ""},
    {"EmptyAndDirectoryEntries",
     {{.name = "x", .content = "1"},
      {.name = "assets/", .content = ""},
      {.name = "assets/empty.txt", .content = ""},
      {.name = "assets/empty.dat", .content = "", .deflated = true},
      {.name = "assets/after.bin", .content = "12345"}},
     ""},
    {"Comments",
     {{.name = "x", .content = "1", .comment = "first"},
      {.name = "resources.arsc", .content = "abcde", .comment = "the table"},
      {.name = "classes.dex", .content = std::string(40, 'c'), .deflated = true, .comment = "c"}},
     "made by hand\r\n"},
    {"SharedLibraries",
     {{.name = "resources.arsc", .content = bytesOfSize(3, 'r')},
      {.name = "lib/arm64-v8a/libgame.so", .content = bytesOfSize(5001, 'g')},
      {.name = "lib/armeabi-v7a/libgame.so", .content = bytesOfSize(3, 'h')},
      {.name = "lib/x86/libz.so", .content = bytesOfSize(2000, 'z'), .deflated = true},
      {.name = "assets/not.so.txt", .content = "t"}},
     ""},
    {"UnicodeNames",
     {{.name = "assets/龙城/背景.png", .content = "png!", .flags = 0x800},
      {.name = "res/raw/音乐.ogg", .content = std::string(30, 'o'), .deflated = true, .flags = 0x800},
      {.name = "assets/版本.dat", .content = "1.0.5\r\n", .flags = 0x800}},
     ""},
};

// gtest finds this overload through the argument's namespace; without it a failure would show the
// struct's raw bytes.
void PrintTo(const ArchiveCase& archiveCase, std::ostream* out) { *out << archiveCase.name; }

class ArchiveCaseTest : public ::testing::TestWithParam<ArchiveCase> {
 protected:
  // Declared before the two paths because their initializers call directory.path(), and members
  // are initialised in declaration order.
  test::TempDir directory;
  fs::path input = directory.path() / "in.apk";
  fs::path output = directory.path() / "out.apk";
};

// Checks one aligned archive from three sides: its kept bytes against the input, its unpacked
// content against the fixture, and a second alignment against the first.
TEST_P(ArchiveCaseTest, EveryEntryKeptAndEveryStoredEntryAligned) {
  const std::string original = test::buildZip(GetParam().entries, GetParam().comment).bytes;
  test::writeRaw(input, original);
  // The answer is an optional, so comparing with true lets both false and an empty one through,
  // and the test still runs where zipalign gives no verdict. The check on the output compares with
  // false for the same reason.
  ASSERT_NE(test::zipalignAccepts(input), std::optional<bool>(true)) << "the case must need an alignment";

  const ZipOutcome outcome = alignPackage(test::textPath(input), test::textPath(output));
  ASSERT_TRUE(outcome.ok()) << test::utf8(describeZipOutcome(outcome));
  EXPECT_EQ(test::readRaw(input), original) << "the input is only read";
  EXPECT_EQ(filesIn(directory.path()), (std::vector<std::string>{"in.apk", "out.apk"})) << "nothing else left";
  const std::string aligned = test::readRaw(output);
  expectKeptAndAligned(original, aligned);
  // The content behind the kept bytes is the fixture's, checksum and all.
  const test::ParsedArchive parsed = test::parseZip(aligned);
  for (std::size_t i = 0; i < parsed.entries.size(); ++i) {
    const test::ParsedEntry& entry = parsed.entries[i];
    // Method 8 is deflate, so that data is inflated first; a stored entry's data already is its
    // content. Index i finds the matching fixture entry because the copy keeps the order.
    const std::string content = entry.method == 8 ? test::inflateRaw(entry.data, entry.size) : entry.data;
    EXPECT_EQ(content, GetParam().entries[i].content) << entry.name;
    EXPECT_EQ(test::crcOf(content), entry.crc) << entry.name;
  }
  EXPECT_NE(test::zipalignAccepts(output), std::optional<bool>(false));

  // Aligning an aligned package changes nothing: no padding piles up.
  const fs::path again = directory.path() / "again.apk";
  // The second run meets whatever padding the first one wrote, so equal bytes mean that it came to
  // the same amount again.
  ASSERT_TRUE(alignPackage(test::textPath(output), test::textPath(again)).ok());
  EXPECT_TRUE(test::readRaw(again) == aligned);
}

INSTANTIATE_TEST_SUITE_P(Archives, ArchiveCaseTest, ::testing::ValuesIn(kArchiveCases),
                         [](const ::testing::TestParamInfo<ArchiveCase>& info) { return std::string(info.param.name); });

// zipalign itself takes the last end signature for the end record, so it
// cannot read this archive; Pendrok takes the one whose comment reaches the
// end of the file.
TEST(PackageAlignment, AnEndSignatureInsideTheCommentIsNotTakenForTheEnd) {
  test::TempDir directory;
  const std::string comment("made by hand PK\x05\x06\x01\x00 not an end record", 40);
  const std::string original =
      test::buildZip({{.name = "x", .content = "1"}, {.name = "resources.arsc", .content = "abcde"}}, comment).bytes;
  test::writeRaw(directory.path() / "in.apk", original);
  const ZipOutcome outcome = alignPackage(directory.file("in.apk"), directory.file("out.apk"));
  ASSERT_TRUE(outcome.ok()) << test::utf8(describeZipOutcome(outcome));
  expectKeptAndAligned(original, test::readRaw(directory.path() / "out.apk"));
}

TEST(PackageAlignment, PaddingAnEarlierAlignerLeftIsReplacedNotAddedTo) {
  test::TempDir directory;
  // A stored entry padded by two aligners: a zero record and an alignment
  // record of 300 bytes, which put its data on no boundary at all.
  std::string padding("\0\0\0\0", 4);
  // The length bytes \x2c\x01 are little-endian 300 and cover the \x04\x00 after them plus the 298
  // zeros, so the zero count and the length must change together.
  padding += std::string("\x35\xd9\x2c\x01\x04\x00", 6) + std::string(298, '\0');
  padding += std::string("\xfe\xca\x02\x00kp", 6);  // a record of another kind, which stays
  const std::string original =
      test::buildZip({{.name = "a", .content = "1"}, {.name = "resources.arsc", .content = "table", .localExtra = padding}})
          .bytes;
  test::writeRaw(directory.path() / "in.apk", original);
  ASSERT_TRUE(alignPackage(directory.file("in.apk"), directory.file("out.apk")).ok());
  const std::string aligned = test::readRaw(directory.path() / "out.apk");
  expectKeptAndAligned(original, aligned);
  const std::string extra = test::parseZip(aligned).entries[1].localExtra;
  EXPECT_TRUE(extra.starts_with(std::string("\xfe\xca\x02\x00kp", 6))) << "the other record is kept";
  // The input's extra field has 314 bytes, 308 of them old padding. Keeping that padding would go
  // far past this limit of 20.
  EXPECT_LT(extra.size(), 6u + 4 + 6 + 4) << "one alignment record of less than 4 + 6 bytes";
}

// Input and output are one path, so the original is held in memory for the comparison. The name
// "ab" puts the first data at 30 + 2 = 32, already on 4; lib/a.so starts at 33 and has its data at
// 33 + 38 = 71, which must move to a multiple of 4096.
TEST(PackageAlignment, APackageAlignedInPlaceIsReplacedByTheCheckedCopy) {
  test::TempDir directory;
  const std::string original = test::buildZip({{.name = "ab", .content = "x"}, {.name = "lib/a.so", .content = "y"}}).bytes;
  test::writeRaw(directory.path() / "client.apk", original);
  ASSERT_TRUE(alignPackage(directory.file("client.apk"), directory.file("client.apk")).ok());
  expectKeptAndAligned(original, test::readRaw(directory.path() / "client.apk"));
  EXPECT_EQ(filesIn(directory.path()), std::vector<std::string>{"client.apk"});
}

// ---- refusals ---------------------------------------------------------------

struct Refusal {
  const char* name;
  // Damages a finished archive through the offsets that buildZip recorded. They describe the
  // undamaged bytes, so after an insert or erase those behind that point no longer fit. Lambdas
  // without captures convert to this plain pointer.
  void (*spoil)(test::FixtureArchive& archive);
  ZipProblem problem;
  std::string entry;  // the entry the outcome names, if any
};

// The cases in kRefusals pick entries by index, so the order matters: 1 is the stored one, and 2
// lies last, right before the central directory.
std::vector<FixtureEntry> refusalEntries() {
  return {{.name = "AndroidManifest.xml", .content = std::string(200, 'm'), .deflated = true},
          {.name = "resources.arsc", .content = "abc"},
          {.name = "classes.dex", .content = std::string(100, 'd'), .deflated = true}};
}

// An empty entry name means that the outcome names none. The offsets are those of the zip format:
// flags at 8 and compressed size at 20 in a central record; flags at 6, checksum at 14, compressed
// size at 18 and name at 30 in a local header; disk number at 4 and entry total at 10 in the end
// record. A size of 0xffffffff or a count of 0xffff refers the reader to a zip64 record.
const Refusal kRefusals[] = {
    {"Zip64SizeMarker", [](test::FixtureArchive& a) { test::put32(a.bytes, a.centralRecords[1] + 20, 0xffffffff); },
     ZipProblem::Zip64, "resources.arsc"},
    {"Zip64EntryCount", [](test::FixtureArchive& a) { test::put16(a.bytes, a.endRecord + 10, 0xffff); },
     ZipProblem::Zip64, ""},
    {"Zip64EndLocator",
     [](test::FixtureArchive& a) {
       // Signature and 16 zero bytes make up the 20 bytes of a zip64 end locator, whose place is
       // directly before the end record.
       std::string locator("PK\x06\x07", 4);
       locator += std::string(16, '\0');
       a.bytes.insert(a.endRecord, locator);
     },
     ZipProblem::Zip64, ""},
    {"EncryptedEntry",
     [](test::FixtureArchive& a) {
       // Bit 0 of the flags marks encryption. Both headers get it, so they still agree and
       // encryption is the one thing to report.
       test::put16(a.bytes, a.centralRecords[2] + 8, 1);
       test::put16(a.bytes, a.localHeaders[2] + 6, 1);
     },
     ZipProblem::Encrypted, "classes.dex"},
    {"SecondDisk", [](test::FixtureArchive& a) { test::put16(a.bytes, a.endRecord + 4, 1); },
     ZipProblem::SplitArchive, ""},
    {"SpannedArchiveMarker", [](test::FixtureArchive& a) { a.bytes.insert(0, std::string("PK\x07\x08", 4)); },
     ZipProblem::SplitArchive, ""},
    {"TruncatedDownload", [](test::FixtureArchive& a) { a.bytes.resize(a.bytes.size() / 2); }, ZipProblem::NotAZip,
     ""},
    {"BytesMissingInTheMiddle", [](test::FixtureArchive& a) { a.bytes.erase(a.localHeaders[1] + 40, 2); },
     ZipProblem::Damaged, ""},
    {"DataRunningIntoTheDirectory",
     [](test::FixtureArchive& a) {
       // Both headers claim the same 5000 bytes, so comparing them shows nothing. The real data,
       // 100 equal bytes deflated, is far shorter and the last before the directory, so the
       // claimed range runs into it.
       test::put32(a.bytes, a.centralRecords[2] + 20, 5000);
       test::put32(a.bytes, a.localHeaders[2] + 18, 5000);
     },
     ZipProblem::Damaged, "classes.dex"},
    {"LocalNameNotTheCentralOne", [](test::FixtureArchive& a) { a.bytes[a.localHeaders[1] + 30] = 'R'; },
     ZipProblem::Damaged, "resources.arsc"},
    {"LocalChecksumNotTheCentralOne", [](test::FixtureArchive& a) { test::put32(a.bytes, a.localHeaders[0] + 14, 7); },
     ZipProblem::Damaged, "AndroidManifest.xml"},
    {"NoZipAtAll", [](test::FixtureArchive& a) { a.bytes = "not a package, only text\n"; }, ZipProblem::NotAZip,
     ""},
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

// The input is compared with the bytes as spoiled, since those are what was written to in.apk.
TEST_P(RefusalTest, NoOutputAndTheInputAsItWas) {
  test::TempDir directory;
  test::FixtureArchive archive = test::buildZip(refusalEntries());
  GetParam().spoil(archive);
  test::writeRaw(directory.path() / "in.apk", archive.bytes);

  const ZipOutcome outcome = alignPackage(directory.file("in.apk"), directory.file("out.apk"));
  EXPECT_EQ(outcome.problem, GetParam().problem) << test::utf8(describeZipOutcome(outcome));
  EXPECT_EQ(outcome.entry, GetParam().entry);
  EXPECT_EQ(filesIn(directory.path()), std::vector<std::string>{"in.apk"});
  EXPECT_EQ(test::readRaw(directory.path() / "in.apk"), archive.bytes);
}

INSTANTIATE_TEST_SUITE_P(Archives, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Opening out.apk for writing before the input has been accepted would already empty it, which
// this test would catch.
TEST(PackageAlignmentFailure, AnOutputThatExistsStaysWholeWhenTheInputIsRefused) {
  test::TempDir directory;
  test::FixtureArchive archive = test::buildZip(refusalEntries());
  // Unlike the EncryptedEntry case, this sets the flag in the central record alone, which has to
  // be enough for the refusal.
  test::put16(archive.bytes, archive.centralRecords[0] + 8, 1);  // encrypted
  test::writeRaw(directory.path() / "in.apk", archive.bytes);
  test::writeRaw(directory.path() / "out.apk", "the last good package");

  EXPECT_EQ(alignPackage(directory.file("in.apk"), directory.file("out.apk")).problem, ZipProblem::Encrypted);
  EXPECT_EQ(test::readRaw(directory.path() / "out.apk"), "the last good package");
  EXPECT_EQ(filesIn(directory.path()), (std::vector<std::string>{"in.apk", "out.apk"}));
}

TEST(PackageAlignmentFailure, AnOutputInAMissingFolderIsAWriteFailure) {
  test::TempDir directory;
  test::writeRaw(directory.path() / "in.apk", test::buildZip(refusalEntries()).bytes);
  const ZipOutcome outcome = alignPackage(directory.file("in.apk"), directory.file("missing/out.apk"));
  EXPECT_EQ(outcome.problem, ZipProblem::CannotWrite);
  // filesIn lists folders too, so this also shows that the missing folder was not created.
  EXPECT_EQ(filesIn(directory.path()), std::vector<std::string>{"in.apk"});
}

TEST(PackageAlignmentFailure, TheReasonNamesTheEntry) {
  // The entry's name follows a full-width colon; with an empty name, as in the second check, the
  // colon is left out as well.
  EXPECT_EQ(describeZipOutcome({ZipProblem::Encrypted, "assets/龙城.dat"}),
            test::u("安装包含有加密的条目，不支持：assets/龙城.dat"));
  EXPECT_EQ(describeZipOutcome({ZipProblem::NotAZip, ""}), test::u("安装包不是 zip 文件（找不到中央目录结尾记录）"));
}

}  // namespace
}  // namespace pendrok
