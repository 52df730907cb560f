// An archive read where it lies inside a larger file (ZipArchive::openWindow,
// as a container's stored split is read) reads exactly as the same bytes
// taken out into a file of their own: the same entries with every field, the
// same local records and data offsets (so the same alignment), the same
// contents and checksums, and a copy of it byte for byte the copy of the
// file. Nothing outside the window is read: a window that holds no whole
// archive is refused with the reason, even where the bytes around it hold
// one. The archives are written by the tests (ZipFixture), each between
// other bytes: some before it, and another whole archive after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/workspace/ZipFixture.h"
#include "package/PackageCopy.h"
#include "package/ZipArchive.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;
using test::FixtureEntry;

std::string bytesOfSize(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 5 + (i >> 6));
  return bytes;
}

struct WindowCase {
  const char* name;
  std::vector<FixtureEntry> entries;
  std::string comment;
  std::size_t before;  // bytes of the file before the archive
};

const WindowCase kWindowCases[] = {
    {"StoredAndDeflatedAfterOddBytes",
     {{.name = "AndroidManifest.xml", .content = std::string(300, 'm'), .deflated = true},
      {.name = "resources.arsc", .content = bytesOfSize(1001, 'r')},
      {.name = "classes.dex", .content = bytesOfSize(5000, 'd'), .deflated = true},
      {.name = "lib/arm64-v8a/libgame.so", .content = bytesOfSize(700, 'g')}},
     "",
     3},
    {"DataDescriptorsAfterAPage",
     {{.name = "x", .content = "1"},
      {.name = "classes.dex", .content = bytesOfSize(777, 'c'), .deflated = true, .dataDescriptor = true},
      {.name = "resources.arsc", .content = bytesOfSize(61, 'r'), .dataDescriptor = true,
       .descriptorSignature = false}},
     "",
     4096},
    {"ExtraFieldsAndCommentsAtTheStart",
     {{.name = "a.bin", .content = "abc", .localExtra = std::string("\x01\x02\x03", 3), .comment = "first"},
      {.name = "resources.arsc", .content = bytesOfSize(10, 'r'),
       .localExtra = std::string("\xfe\xca\x01\x00x", 5), .centralExtra = std::string("\xfe\xca\x01\x00x", 5)},
      {.name = "assets/龙城/背景.png", .content = "png!", .flags = 0x800}},
     "made by hand\r\n",
     0},
    // The archive's comment holds an end signature of its own.
    {"AnEndSignatureInTheComment",
     {{.name = "assets/a.txt", .content = std::string(99, 'a'), .deflated = true},
      {.name = "assets/b.txt", .content = "b"}},
     std::string("made by hand PK\x05\x06\x01\x00 not an end record", 40),
     17},
};

void PrintTo(const WindowCase& windowCase, std::ostream* out) { *out << windowCase.name; }

// The bytes around an archive: a stretch with zip signatures in it before,
// a whole archive of its own after.
std::string before(std::size_t size) {
  std::string bytes = bytesOfSize(size, 'q');
  if (size >= 8) bytes.replace(0, 8, std::string("PK\x03\x04PK\x05\x06", 8));
  return bytes;
}
const std::string kAfter = test::buildZip({{.name = "other.txt", .content = "not this one's"}}, "after").bytes;

void expectSameEntry(const ZipEntry& is, const ZipEntry& was) {
  SCOPED_TRACE(was.name);
  EXPECT_EQ(is.name, was.name);
  EXPECT_EQ(is.versionMadeBy, was.versionMadeBy);
  EXPECT_EQ(is.versionNeeded, was.versionNeeded);
  EXPECT_EQ(is.flags, was.flags);
  EXPECT_EQ(is.method, was.method);
  EXPECT_EQ(is.time, was.time);
  EXPECT_EQ(is.date, was.date);
  EXPECT_EQ(is.crc32, was.crc32);
  EXPECT_EQ(is.compressedSize, was.compressedSize);
  EXPECT_EQ(is.size, was.size);
  EXPECT_EQ(is.internalAttributes, was.internalAttributes);
  EXPECT_EQ(is.externalAttributes, was.externalAttributes);
  EXPECT_EQ(is.localHeaderOffset, was.localHeaderOffset);
  EXPECT_EQ(is.centralExtra, was.centralExtra);
  EXPECT_EQ(is.comment, was.comment);
}

class ZipWindowTest : public ::testing::TestWithParam<WindowCase> {
 protected:
  test::TempDir directory;
  fs::path container = directory.path() / "container.bin";
  fs::path alone = directory.path() / "alone.apk";
};

TEST_P(ZipWindowTest, ReadsAsTheSameBytesTakenOut) {
  const std::string archive = test::buildZip(GetParam().entries, GetParam().comment).bytes;
  test::writeRaw(container, before(GetParam().before) + archive + kAfter);
  test::writeRaw(alone, archive);
  const FileWindow window{GetParam().before, archive.size()};

  ZipOutcome why;
  const std::optional<ZipArchive> inside = ZipArchive::openWindow(test::textPath(container), window, why);
  ASSERT_TRUE(inside) << test::utf8(describeZipOutcome(why));
  const std::optional<ZipArchive> outside = ZipArchive::open(test::textPath(alone), why);
  ASSERT_TRUE(outside);
  EXPECT_EQ(inside->start(), GetParam().before);
  EXPECT_EQ(inside->size(), archive.size());
  EXPECT_EQ(inside->comment(), outside->comment());
  EXPECT_EQ(inside->centralDirectoryOffset(), outside->centralDirectoryOffset());
  ASSERT_EQ(inside->entries().size(), outside->entries().size());
  for (std::size_t i = 0; i < outside->entries().size(); ++i) {
    const ZipEntry& is = inside->entries()[i];
    const ZipEntry& was = outside->entries()[i];
    expectSameEntry(is, was);
    ZipOutcome local;
    const std::optional<ZipLocalRecord> mine = inside->localRecord(is, local);
    ASSERT_TRUE(mine) << test::utf8(describeZipOutcome(local));
    const std::optional<ZipLocalRecord> theirs = outside->localRecord(was, local);
    ASSERT_TRUE(theirs);
    // Offsets, and so the alignment of the data, are the archive's own.
    EXPECT_EQ(mine->dataOffset, theirs->dataOffset) << was.name;
    EXPECT_EQ(mine->extra, theirs->extra) << was.name;
    EXPECT_EQ(inside->rawData(is), outside->rawData(was)) << was.name;
    ZipOutcome content;
    const std::optional<Bytes> bytes = inside->content(is, content);
    ASSERT_TRUE(bytes) << test::utf8(describeZipOutcome(content));
    EXPECT_EQ(*bytes, GetParam().entries[i].content) << was.name;
    EXPECT_TRUE(inside->checkContent(is).ok()) << was.name;
  }
  // The last byte is the archive's; the one after it is not to be had.
  char last[2];
  ASSERT_TRUE(inside->read(archive.size() - 1, last, 1));
  EXPECT_EQ(last[0], archive.back());
  EXPECT_FALSE(inside->read(archive.size() - 1, last, 2));

  // A copy made from the window is the copy made from the file, byte for byte.
  const fs::path fromWindow = directory.path() / "from-window.apk";
  const fs::path fromFile = directory.path() / "from-file.apk";
  ASSERT_TRUE(copyPackage(ZipPlace(test::textPath(container), window), test::textPath(fromWindow), {}).ok());
  ASSERT_TRUE(copyPackage(test::textPath(alone), test::textPath(fromFile), {}).ok());
  EXPECT_TRUE(test::readRaw(fromWindow) == test::readRaw(fromFile));
}

INSTANTIATE_TEST_SUITE_P(Archives, ZipWindowTest, ::testing::ValuesIn(kWindowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// A window that is no archive of its own, however the file around it reads.
struct DamagedWindow {
  const char* name;
  // The window, from the archive's own (at `kBefore`, `size` bytes) and the file's size.
  FileWindow (*window)(std::size_t size, std::size_t fileSize);
  // Spoils the archive's bytes; none when empty.
  void (*spoil)(std::string& archive, const test::FixtureArchive& layout);
  ZipProblem problem;  // from open, or from the first entry's local record when it opens
};

constexpr std::size_t kBefore = 100;

const DamagedWindow kDamagedWindows[] = {
    {"CutBeforeItsEndRecord", [](std::size_t size, std::size_t) { return FileWindow{kBefore, size - 1}; }, nullptr,
     ZipProblem::NotAZip},
    // The end record of the archive after it is outside the window.
    {"HoldingItsFirstHalf", [](std::size_t size, std::size_t) { return FileWindow{kBefore, size / 2}; }, nullptr,
     ZipProblem::NotAZip},
    {"ReachingPastTheFilesEnd",
     [](std::size_t, std::size_t fileSize) { return FileWindow{kBefore, fileSize - kBefore + 1}; }, nullptr,
     ZipProblem::CannotRead},
    {"StartingBeyondTheFile", [](std::size_t, std::size_t fileSize) { return FileWindow{fileSize + 1, 0}; }, nullptr,
     ZipProblem::CannotRead},
    // Every offset then points a byte too far.
    {"StartingAByteLate", [](std::size_t size, std::size_t) { return FileWindow{kBefore + 1, size - 1}; }, nullptr,
     ZipProblem::Damaged},
    // Its first entry's data would run on into the central directory.
    {"AnEntryRunningPastItsData", [](std::size_t size, std::size_t) { return FileWindow{kBefore, size}; },
     [](std::string& archive, const test::FixtureArchive& layout) {
       const std::uint32_t longer = test::get32(archive, layout.centralRecords[0] + 20) + 4096;
       test::put32(archive, layout.centralRecords[0] + 20, longer);
       test::put32(archive, layout.centralRecords[0] + 24, longer);
       test::put32(archive, layout.localHeaders[0] + 18, longer);
       test::put32(archive, layout.localHeaders[0] + 22, longer);
     },
     ZipProblem::Damaged},
    {"ItsDirectoryMovedOut", [](std::size_t size, std::size_t) { return FileWindow{kBefore, size}; },
     [](std::string& archive, const test::FixtureArchive& layout) {
       test::put32(archive, layout.endRecord + 16, test::get32(archive, layout.endRecord + 16) + 64);
     },
     ZipProblem::Damaged},
};

void PrintTo(const DamagedWindow& damaged, std::ostream* out) { *out << damaged.name; }

class DamagedZipWindowTest : public ::testing::TestWithParam<DamagedWindow> {};

TEST_P(DamagedZipWindowTest, IsRefusedWithTheReason) {
  const DamagedWindow& damaged = GetParam();
  const test::FixtureArchive layout = test::buildZip({{.name = "resources.arsc", .content = bytesOfSize(300, 'r')},
                                                      {.name = "classes.dex", .content = bytesOfSize(900, 'c'),
                                                       .deflated = true}});
  std::string archive = layout.bytes;
  if (damaged.spoil) damaged.spoil(archive, layout);
  test::TempDir directory;
  const fs::path container = directory.path() / "container.bin";
  const std::string file = before(kBefore) + archive + kAfter;
  test::writeRaw(container, file);

  ZipOutcome why;
  const std::optional<ZipArchive> inside =
      ZipArchive::openWindow(test::textPath(container), damaged.window(archive.size(), file.size()), why);
  if (inside) {
    const std::optional<ZipLocalRecord> local = inside->localRecord(inside->entries().front(), why);
    EXPECT_FALSE(local) << "an archive whose records point outside it";
  }
  EXPECT_EQ(why.problem, damaged.problem) << test::utf8(describeZipOutcome(why));
  EXPECT_FALSE(describeZipOutcome(why).empty());
  EXPECT_EQ(test::readRaw(container), file) << "the file is only read";
}

INSTANTIATE_TEST_SUITE_P(Windows, DamagedZipWindowTest, ::testing::ValuesIn(kDamagedWindows),
                         [](const ::testing::TestParamInfo<DamagedWindow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok
