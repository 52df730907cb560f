// A package written around a large file instead of copying it
// (PackageWriter::addStoredFileTakingIt, as a re-branded container takes its
// largest split), and entries written stored from another archive's
// content (addStoredContent, as a container's expansion files are copied):
// the package is the same whether the file was taken or copied, the file
// is gone only when it was taken, and a content that is not the one its
// checksum names fails the writer and leaves no package.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/workspace/ZipFixture.h"
#include "package/PackageWriter.h"
#include "package/ZipArchive.h"

#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace pendrok {
namespace {

namespace fs = std::filesystem;

// Whether the folder's file system shifts a file's bytes in place (ext4, XFS).
bool shiftsBytes(const fs::path& directory) {
#ifdef __linux__
  struct statfs status {};
  constexpr long kExt4 = 0xEF53;
  constexpr long kXfs = 0x58465342;
  return ::statfs(directory.c_str(), &status) == 0 && (status.f_type == kExt4 || status.f_type == kXfs);
#else
  (void)directory;
  return false;
#endif
}

std::string bytesOfSize(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 13 + (i >> 9));
  return bytes;
}

const std::string kSplit = bytesOfSize(3 * 4096 + 777, 's');

// A container of a small entry, the split, and a small entry after it.
std::string writeContainer(const fs::path& output, const fs::path& split, const std::string& first) {
  ZipOutcome why;
  std::optional<PackageWriter> writer = PackageWriter::begin(test::textPath(output), why);
  EXPECT_TRUE(writer);
  if (!writer) return {};
  EXPECT_TRUE(writer->addStored("manifest.json", first));
  EXPECT_TRUE(writer->addStoredFileTakingIt("gamedata.apk", test::textPath(split)));
  EXPECT_TRUE(writer->addStored("config.fr.apk", "after"));
  EXPECT_TRUE(writer->finish() && writer->commit()) << test::utf8(describeZipOutcome(writer->outcome()));
  return test::readRaw(output);
}

void expectTheSplitAligned(const std::string& container) {
  const test::ParsedArchive parsed = test::parseZip(container);
  ASSERT_EQ(parsed.entries.size(), 3u);
  const test::ParsedEntry& split = parsed.entries[1];
  EXPECT_EQ(split.name, "gamedata.apk");
  EXPECT_EQ(split.method, 0);
  EXPECT_TRUE(split.data == kSplit);
  EXPECT_EQ(split.crc, test::crcOf(kSplit));
  EXPECT_EQ(split.dataOffset % PackageWriter::kTakenFileAlignment, 0u);
  EXPECT_EQ(parsed.entries[2].data, "after");
}

TEST(PackageWriterTaking, TakenOrCopiedTheContainerIsTheSame) {
  test::TempDir directory;
  const fs::path taken = directory.path() / "taken.apk";
  const fs::path kept = directory.path() / "kept.apk";
  const fs::path otherName = directory.path() / "kept-too.apk";
  test::writeRaw(taken, kSplit);
  test::writeRaw(kept, kSplit);
  // A file with a second name is never taken: that name keeps its content.
  fs::create_hard_link(kept, otherName);

  const std::string fromTaken = writeContainer(directory.path() / "one.xapk", taken, "{}");
  const std::string fromCopy = writeContainer(directory.path() / "two.xapk", kept, "{}");
  EXPECT_TRUE(fromTaken == fromCopy) << "the container depends on how its split got there";
  expectTheSplitAligned(fromTaken);
  EXPECT_TRUE(test::readRaw(kept) == kSplit && test::readRaw(otherName) == kSplit);
  EXPECT_EQ(fs::exists(taken), !shiftsBytes(directory.path())) << "taken where the file system shifts bytes";
  ZipOutcome why;
  const std::optional<ZipArchive> archive = ZipArchive::open(test::textPath(directory.path() / "one.xapk"), why);
  ASSERT_TRUE(archive);
  EXPECT_TRUE(archive->checkContent(*archive->find("gamedata.apk")).ok());
}

TEST(PackageWriterTaking, AFileAfterWhatWentToTheDiskIsCopied) {
  test::TempDir directory;
  const fs::path split = directory.path() / "split.apk";
  test::writeRaw(split, kSplit);
  // More than the writer's buffer before it: the head is on the disk already.
  const std::string container = writeContainer(directory.path() / "set.xapk", split, bytesOfSize(3 << 20, 'j'));
  expectTheSplitAligned(container);
  EXPECT_TRUE(test::readRaw(split) == kSplit) << "copied, so still in its place";
}

TEST(PackageWriterContent, AnEntrysContentIsWrittenStoredAndCheckedAsItGoes) {
  test::TempDir directory;
  const std::string obb = bytesOfSize(200000, 'o');
  test::FixtureArchive source = test::buildZip({{.name = "Android/obb/a/main.1.a.obb", .content = obb},
                                                {.name = "Android/obb/a/patch.1.a.obb", .content = obb,
                                                 .deflated = true}});
  test::writeRaw(directory.path() / "source.xapk", source.bytes);
  ZipOutcome why;
  const std::optional<ZipArchive> archive = ZipArchive::open(test::textPath(directory.path() / "source.xapk"), why);
  ASSERT_TRUE(archive);
  std::optional<PackageWriter> writer = PackageWriter::begin(test::textPath(directory.path() / "made.xapk"), why);
  ASSERT_TRUE(writer);
  for (const ZipEntry& entry : archive->entries()) {
    const std::string renamed = "Android/obb/b/" + entry.name.substr(entry.name.rfind('/') + 1);
    ASSERT_TRUE(writer->addStoredContent(renamed, *archive, entry, &entry));
  }
  ASSERT_TRUE(writer->finish() && writer->commit());
  const test::ParsedArchive made = test::parseZip(test::readRaw(directory.path() / "made.xapk"));
  ASSERT_EQ(made.entries.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(made.entries[i].method, 0) << "stored, the deflated one too";
    EXPECT_TRUE(made.entries[i].data == obb);
    EXPECT_EQ(made.entries[i].crc, archive->entries()[i].crc32);
    EXPECT_EQ(made.entries[i].time, archive->entries()[i].time);
  }
  EXPECT_EQ(made.entries[0].name, "Android/obb/b/main.1.a.obb");

  // One byte of the stored data changed: its checksum no longer names it.
  const std::size_t data = source.localHeaders[0] + 30 + std::string("Android/obb/a/main.1.a.obb").size();
  source.bytes[data + 1000] ^= 0x20;
  test::writeRaw(directory.path() / "spoilt.xapk", source.bytes);
  const std::optional<ZipArchive> spoilt = ZipArchive::open(test::textPath(directory.path() / "spoilt.xapk"), why);
  ASSERT_TRUE(spoilt);
  std::optional<PackageWriter> refused = PackageWriter::begin(test::textPath(directory.path() / "refused.xapk"), why);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->addStoredContent("Android/obb/b/main.1.b.obb", *spoilt, spoilt->entries()[0]));
  EXPECT_EQ(refused->outcome().problem, ZipProblem::WrongChecksum);
  EXPECT_EQ(refused->outcome().entry, "Android/obb/a/main.1.a.obb");
  EXPECT_FALSE(refused->finish() || refused->commit());
  EXPECT_FALSE(fs::exists(directory.path() / "refused.xapk"));
}

}  // namespace
}  // namespace pendrok
