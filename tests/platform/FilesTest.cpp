/*
 * Checks the platform layer's functions for whole files, directories and paths on real files in a
 * temporary directory that each test makes for itself. Content is mostly set up and inspected with
 * the test helpers and `std::filesystem`, so the functions are not judged by one another. Many
 * tests end by counting the directory's entries, which shows up a temporary file left behind or a
 * folder made by mistake. Bare roots and equal paths are tables of cases that carry an expected
 * answer for Windows and one for the other platforms.
 */
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>

#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/TestSupport.h"

namespace pendrok::platform {
namespace {

using test::entriesIn;
using test::readRaw;
using test::TempDir;
using test::writeRaw;

// Every byte value, a zero byte among them.
Bytes allByteValues() {
  Bytes bytes;
  // The counter is an int because a char could not reach 256 and the loop would not end. The
  // values include the line-ending bytes 10 and 13, so a file opened in text mode, where these may
  // be translated, would not match.
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

TEST(ReadWholeFile, GivesEveryByte) {
  TempDir dir;
  writeRaw(dir.path() / "data.bin", allByteValues());
  EXPECT_EQ(readWholeFile(dir.file("data.bin")), allByteValues());
}

TEST(ReadWholeFile, GivesEmptyContentForEmptyFile) {
  TempDir dir;
  writeRaw(dir.path() / "empty.txt", "");
  // Empty content is a success and differs from `std::nullopt`, which stands for a failed read; a
  // caller testing only for emptiness would mix up the two.
  EXPECT_EQ(readWholeFile(dir.file("empty.txt")), Bytes());
}

TEST(ReadWholeFile, FailsForMissingFileDirectoryAndEmptyPath) {
  TempDir dir;
  EXPECT_EQ(readWholeFile(dir.file("missing.txt")), std::nullopt);
  // A directory exists and may even be opened on some systems, yet it has no content to give and
  // must count as a failure.
  EXPECT_EQ(readWholeFile(dir.text()), std::nullopt);
  EXPECT_EQ(readWholeFile(Text()), std::nullopt);
}

TEST(ReadWholeFile, ReadsAPathWithChineseNames) {
  TempDir dir;
  writeRaw(test::fsPath(dir.file("客户端/版本.dat")), "1.0");
  EXPECT_EQ(readWholeFile(dir.file("客户端/版本.dat")), Bytes("1.0"));
}

TEST(WriteWholeFileAtomically, CreatesAndReplacesLeavingNothingElse) {
  TempDir dir;
  const Text target = dir.file("out.txt");
  ASSERT_TRUE(writeWholeFileAtomically(target, "first, longer content"));
  ASSERT_TRUE(writeWholeFileAtomically(target, allByteValues()));
  EXPECT_EQ(readRaw(dir.path() / "out.txt"), allByteValues());
  // One entry after two writes: neither the first nor the replacing one left a file beside the
  // target.
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(WriteWholeFileAtomically, WritesEmptyContent) {
  TempDir dir;
  writeRaw(dir.path() / "out.txt", "old");
  ASSERT_TRUE(writeWholeFileAtomically(dir.file("out.txt"), BytesView()));
  EXPECT_EQ(readRaw(dir.path() / "out.txt"), "");
}

TEST(WriteWholeFileAtomically, FailsInAMissingDirectoryAndCreatesNothing) {
  TempDir dir;
  EXPECT_FALSE(writeWholeFileAtomically(dir.file("missing/out.txt"), "x"));
  // The missing parent is not made on the way.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
  EXPECT_EQ(entriesIn(dir.path()), 0u);
}

TEST(WriteWholeFileAtomically, FailsOnADirectoryAndLeavesItAlone) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "sub");
  writeRaw(dir.path() / "sub" / "inner.txt", "kept");
  EXPECT_FALSE(writeWholeFileAtomically(dir.file("sub"), "x"));
  EXPECT_EQ(readRaw(dir.path() / "sub" / "inner.txt"), "kept");
  // The directory is still the only entry, so the refused write also cleared away whatever it may
  // have put beside it.
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(CopyFileReplacing, ReplacesTheDestinationLeavingNothingElse) {
  TempDir dir;
  writeRaw(dir.path() / "source.png", allByteValues());
  writeRaw(dir.path() / "target.png", "old content that is longer than nothing");
  EXPECT_EQ(copyFileReplacing(dir.file("source.png"), dir.file("target.png")), FsStatus::Ok);
  EXPECT_EQ(readRaw(dir.path() / "target.png"), allByteValues());
  // The source is checked too, since a move would give the same target.
  EXPECT_EQ(readRaw(dir.path() / "source.png"), allByteValues());
  EXPECT_EQ(entriesIn(dir.path()), 2u);
}

TEST(CopyFileReplacing, ReportsAMissingDestinationDirectory) {
  TempDir dir;
  writeRaw(dir.path() / "source.png", "png");
  // A missing destination folder has a status of its own, so that a caller can tell it from other
  // failures and make the folder.
  EXPECT_EQ(copyFileReplacing(dir.file("source.png"), dir.file("a/b/target.png")),
            FsStatus::PathNotFound);
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(CopyFileReplacing, FailsForAMissingSourceWithoutTouchingTheDestination) {
  TempDir dir;
  writeRaw(dir.path() / "target.png", "old");
  EXPECT_EQ(copyFileReplacing(dir.file("missing.png"), dir.file("target.png")), FsStatus::Failed);
  // Here the source's folder is missing. That is a plain `Failed`, because `PathNotFound` speaks
  // of the destination only; otherwise a caller would make a folder that is already there.
  EXPECT_EQ(copyFileReplacing(dir.file("missing/x.png"), dir.file("target.png")), FsStatus::Failed);
  EXPECT_EQ(readRaw(dir.path() / "target.png"), "old");
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(RewriteFileEnd, ReplacesTheEndLongerOrShorterAndLeavesTheRest) {
  TempDir dir;
  writeRaw(dir.path() / "package.apk", "entries|old end");
  // "entries|" is 8 bytes long, so offset 8 keeps it and replaces all that follows. The 7 bytes of
  // "old end" become 17, and the file grows from 15 bytes to 25.
  ASSERT_TRUE(rewriteFileEnd(dir.file("package.apk"), 8, "a new, longer end"));
  EXPECT_EQ(readRaw(dir.path() / "package.apk"), "entries|a new, longer end");
  ASSERT_TRUE(rewriteFileEnd(dir.file("package.apk"), 8, allByteValues()));
  EXPECT_EQ(readRaw(dir.path() / "package.apk"), "entries|" + allByteValues());
  // Offset 7 with nothing to write cuts off the `|` and the 256 bytes behind it: the file shrinks
  // from 264 bytes to 7. Without setting the new length, the old bytes would stay at the end.
  ASSERT_TRUE(rewriteFileEnd(dir.file("package.apk"), 7, ""));
  EXPECT_EQ(readRaw(dir.path() / "package.apk"), "entries");
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(RewriteFileEnd, RefusesAnOffsetPastTheEndAMissingFileAndADirectory) {
  TempDir dir;
  writeRaw(dir.path() / "package.apk", "entries");
  // The file has 7 bytes, so offset 8 would leave a gap of one byte that nobody wrote.
  EXPECT_FALSE(rewriteFileEnd(dir.file("package.apk"), 8, "end"));
  EXPECT_EQ(readRaw(dir.path() / "package.apk"), "entries");
  // Offset 0 is not past any end, so the missing file alone is the reason for the refusal, and the
  // next line shows that it was not created.
  EXPECT_FALSE(rewriteFileEnd(dir.file("missing.apk"), 0, "end"));
  EXPECT_FALSE(pathExists(dir.file("missing.apk")));
  EXPECT_FALSE(rewriteFileEnd(dir.text(), 0, "end"));
}

TEST(RewriteFileEnd, LeavesAFileWithAnotherNameAlone) {
  // Another name of the file (a hard link, as a batch's trees share files)
  // must never see the change: the rewrite is refused.
  TempDir dir;
  writeRaw(dir.path() / "package.apk", "entries|old end");
  std::error_code error;
  std::filesystem::create_hard_link(dir.path() / "package.apk", dir.path() / "other.apk", error);
  if (error) GTEST_SKIP() << "no hard links here: " << error.message();
  EXPECT_FALSE(rewriteFileEnd(dir.file("package.apk"), 8, "new end"));
  EXPECT_EQ(readRaw(dir.path() / "package.apk"), "entries|old end");
  // Both names are read, since a change through either would show in the two of them.
  EXPECT_EQ(readRaw(dir.path() / "other.apk"), "entries|old end");
}

TEST(ReleaseCachedContent, ChangesNoFileAndAsksNothingOfAMissingOne) {
  // Only a hint: the content stays, also of a file with its end just rewritten.
  TempDir dir;
  writeRaw(dir.path() / "package.apk", "entries|old end");
  ASSERT_TRUE(rewriteFileEnd(dir.file("package.apk"), 8, allByteValues()));
  // Gives no result to check, so the test can only look at what the call must not do: change the
  // content, create a missing file or add an entry.
  releaseCachedContent(dir.file("package.apk"));
  EXPECT_EQ(readRaw(dir.path() / "package.apk"), "entries|" + allByteValues());
  releaseCachedContent(dir.file("missing.apk"));
  releaseCachedContent(dir.text());
  EXPECT_FALSE(pathExists(dir.file("missing.apk")));
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(CreateDirectory, CreatesThenReportsExistingAndMissingParent) {
  TempDir dir;
  EXPECT_EQ(createDirectory(dir.file("made")), FsStatus::Ok);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "made"));
  EXPECT_EQ(createDirectory(dir.file("made")), FsStatus::AlreadyExists);
  // Only the last part of a path is created. A caller wanting "missing/child" has to make
  // "missing" first.
  EXPECT_EQ(createDirectory(dir.file("missing/child")), FsStatus::PathNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST(PathQueries, TellFilesDirectoriesAndMissingPathsApart) {
  TempDir dir;
  writeRaw(dir.path() / "file.txt", "x");
  EXPECT_TRUE(pathExists(dir.file("file.txt")));
  EXPECT_FALSE(isDirectory(dir.file("file.txt")));
  EXPECT_TRUE(pathExists(dir.text()));
  EXPECT_TRUE(isDirectory(dir.text()));
  EXPECT_FALSE(pathExists(dir.file("missing")));
  EXPECT_FALSE(isDirectory(dir.file("missing")));
  // An empty path is answered with false and not taken for the current directory.
  EXPECT_FALSE(pathExists(Text()));
}

TEST(RemoveFile, DeletesAFileAndFailsForMissingOnesAndDirectories) {
  TempDir dir;
  writeRaw(dir.path() / "file.txt", "x");
  EXPECT_TRUE(removeFile(dir.file("file.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "file.txt"));
  EXPECT_FALSE(removeFile(dir.file("file.txt")));
  // A directory is refused even when it is empty, as this one is by now; the line below makes sure
  // it is still there.
  EXPECT_FALSE(removeFile(dir.text()));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

// One path with its expected answer on each platform. Both answers stand side by side, but a run
// checks only the one for the platform it was built for.
struct BareRootCase {
  const char* name;
  Text path;
  bool windows;
  bool posix;
};
// GoogleTest prints a failing case through this operator, found because it stands in the type's
// own namespace; without it the struct would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const BareRootCase& c) { return os << c.name; }

class BareRoot : public ::testing::TestWithParam<BareRootCase> {};

TEST_P(BareRoot, IsRecognisedByThePlatformsForms) {
#ifdef _WIN32
  EXPECT_EQ(isBareRoot(GetParam().path), GetParam().windows);
#else
  EXPECT_EQ(isBareRoot(GetParam().path), GetParam().posix);
#endif
}

// On Windows a bare root is a lone backslash or a drive letter with its colon, with or without a
// backslash behind it; "D:/" with a forward slash does not count. Elsewhere it is "/" alone. The
// names become part of the test names, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BareRoot,
    ::testing::Values(BareRootCase{"Slash", u"/", false, true},
                      BareRootCase{"Backslash", u"\\", true, false},
                      BareRootCase{"Drive", u"D:", true, false},
                      BareRootCase{"LowerCaseDriveWithBackslash", u"d:\\", true, false},
                      BareRootCase{"DriveWithSlash", u"D:/", false, false},
                      BareRootCase{"DirectoryOnADrive", u"D:\\x", false, false},
                      BareRootCase{"NotADriveLetter", u"1:\\", false, false},
                      BareRootCase{"Empty", u"", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two paths and whether they are the same on each platform; the cases differ in letter case or in
// the name itself.
struct SamePathCase {
  const char* name;
  Text a;
  Text b;
  bool windows;
  bool posix;
};
std::ostream& operator<<(std::ostream& os, const SamePathCase& c) { return os << c.name; }

class SamePath : public ::testing::TestWithParam<SamePathCase> {};

TEST_P(SamePath, FollowsThePlatformsCaseRule) {
#ifdef _WIN32
  const bool expected = GetParam().windows;
#else
  const bool expected = GetParam().posix;
#endif
  // On Windows letter case is ignored, also beyond ASCII: "Ä" and "ä" match there and differ
  // elsewhere.
  EXPECT_EQ(samePath(GetParam().a, GetParam().b), expected);
}

// The paths do not exist, so only their texts count.
INSTANTIATE_TEST_SUITE_P(
    Cases, SamePath,
    ::testing::Values(
        SamePathCase{"Equal", u"C:\\A\\icon.png", u"C:\\A\\icon.png", true, true},
        SamePathCase{"LetterCase", u"C:\\A\\icon.png", u"c:\\a\\ICON.PNG", true, false},
        SamePathCase{"LetterCaseBeyondAscii", u"C:\\Ä\\ß.png", u"C:\\ä\\ß.PNG", true, false},
        SamePathCase{"DifferentName", u"C:\\A\\icon.png", u"C:\\A\\icon2.png", false, false},
        SamePathCase{"ChineseNames", u"C:\\客户端\\图标.png", u"C:\\客户端\\图标.png", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModificationTime, IsNearNowForAFreshFileAndMissingForNoFile) {
  TempDir dir;
  writeRaw(dir.path() / "file.txt", "x");
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const auto time = modificationTimeNs(dir.file("file.txt"));
  ASSERT_TRUE(time.has_value());
  // An hour is 3,600,000,000,000 ns, too much for 32 bits. The first factor is already 64 bits
  // wide, so each multiplication after it is too.
  const std::int64_t hour = std::int64_t{3600} * 1000 * 1000 * 1000;
  // The wide margin allows for file times coarser than the clock, while a wrong unit or a wrong
  // starting point would miss by far more.
  EXPECT_LT(*time, now + hour);
  EXPECT_GT(*time, now - hour);
  EXPECT_EQ(modificationTimeNs(dir.file("missing.txt")), std::nullopt);
}

TEST(ModificationTime, FollowsAChangeOfTheFilesTime) {
  TempDir dir;
  const auto path = dir.path() / "file.txt";
  writeRaw(path, "x");
  // Whole seconds: every file system and run-time keeps those exactly.
  const auto start = std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(path));
  // Both times are set from the same `start`, 48 and then 24 hours back. Only their difference is
  // compared, so the file clock's own starting point does not matter.
  std::filesystem::last_write_time(path, start - std::chrono::hours(48));
  const auto earlier = modificationTimeNs(dir.file("file.txt"));
  std::filesystem::last_write_time(path, start - std::chrono::hours(24));
  const auto later = modificationTimeNs(dir.file("file.txt"));
  ASSERT_TRUE(earlier && later);
  // Exactly one day, 86,400,000,000,000 ns, with no tolerance, as whole seconds lose nothing to
  // rounding.
  EXPECT_EQ(*later - *earlier, std::int64_t{24} * 3600 * 1000 * 1000 * 1000);
}

TEST(ListDirectory, GivesEveryEntrySortedWithItsKind) {
  TempDir dir;
  writeRaw(dir.path() / "b.png", "b");
  writeRaw(dir.path() / u8"图标.webp", "c");
  std::filesystem::create_directories(dir.path() / "a-v4" / "inner");
  // Lies two levels down and must not appear: the listing does not go into folders.
  writeRaw(dir.path() / "a-v4" / "inner" / "deep.png", "d");
  const auto entries = listDirectory(test::textPath(dir.path()));
  ASSERT_TRUE(entries.has_value());
  // Compared as a whole, so the order counts as well as the kinds; the file system itself promises
  // no order. Entries are bare names without the directory's path.
  EXPECT_EQ(*entries, (std::vector<DirectoryEntry>{{u"a-v4", true}, {u"b.png", false}, {u"图标.webp", false}}));
}

TEST(ListDirectory, GivesNothingForAnEmptyDirectory) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "empty");
  const auto entries = listDirectory(test::textPath(dir.path() / "empty"));
  // An empty directory gives an empty list, while a path that cannot be listed gives no list at
  // all, as the next test shows.
  ASSERT_TRUE(entries.has_value());
  EXPECT_TRUE(entries->empty());
}

TEST(ListDirectory, FailsForAFileAMissingPathAndAnEmptyPath) {
  TempDir dir;
  writeRaw(dir.path() / "file.png", "x");
  EXPECT_FALSE(listDirectory(test::textPath(dir.path() / "file.png")).has_value());
  EXPECT_FALSE(listDirectory(test::textPath(dir.path() / "missing")).has_value());
  EXPECT_FALSE(listDirectory(Text()).has_value());
}

}  // namespace
}  // namespace pendrok::platform
