// A file's new content written in pieces beside it and put in its place in
// one step: until the commit the file keeps its old content, and a
// replacement that is given up leaves nothing behind; a replacement built
// around a file already written, without writing its bytes again, where the
// file system can shift them, and the file as it was where it cannot. And a
// file opened for reading only, which a file that may not be written allows
// too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/support/TestSupport.h"

#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace pendrok::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::string> namesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileReplacement, TheOldContentStaysUntilTheCommit) {
  TempDir dir;
  test::writeRaw(dir.path() / "client.apk", "old");
  std::optional<FileReplacement> replacement = FileReplacement::begin(dir.file("client.apk"));
  ASSERT_TRUE(replacement);
  EXPECT_TRUE(replacement->write("new "));
  EXPECT_TRUE(replacement->write(std::string(100000, 'x')));
  EXPECT_EQ(test::readRaw(dir.path() / "client.apk"), "old");

  ASSERT_TRUE(replacement->finish());
  EXPECT_FALSE(replacement->write("more")) << "nothing is written after the finish";
  // The finished content can be read by its temporary name before it goes in place.
  EXPECT_EQ(test::readRaw(test::fsPath(replacement->temporaryPath())), "new " + std::string(100000, 'x'));
  EXPECT_EQ(test::readRaw(dir.path() / "client.apk"), "old");

  ASSERT_TRUE(replacement->commit());
  EXPECT_EQ(test::readRaw(dir.path() / "client.apk"), "new " + std::string(100000, 'x'));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"client.apk"});
}

TEST(FileReplacement, AReplacementGivenUpLeavesTheFileAndNoTemporaryFile) {
  TempDir dir;
  test::writeRaw(dir.path() / "client.apk", "old");
  {
    std::optional<FileReplacement> replacement = FileReplacement::begin(dir.file("client.apk"));
    ASSERT_TRUE(replacement);
    EXPECT_TRUE(replacement->write("half of it"));
    FileReplacement moved = std::move(*replacement);  // the owner changes; still one temporary file
    EXPECT_EQ(namesIn(dir.path()).size(), 2u);
  }
  EXPECT_EQ(test::readRaw(dir.path() / "client.apk"), "old");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"client.apk"});

  // A new file: committed, it exists; given up, it never did.
  { ASSERT_TRUE(FileReplacement::begin(dir.file("new.apk"))); }
  EXPECT_FALSE(fs::exists(dir.path() / "new.apk"));
  std::optional<FileReplacement> made = FileReplacement::begin(dir.file("new.apk"));
  ASSERT_TRUE(made && made->write("content") && made->commit());
  EXPECT_EQ(test::readRaw(dir.path() / "new.apk"), "content");
}

TEST(FileReplacement, NoReplacementInAMissingFolderOrOfAFolder) {
  TempDir dir;
  EXPECT_FALSE(FileReplacement::begin(dir.file("missing/client.apk")));
  fs::create_directory(dir.path() / "folder");
  EXPECT_FALSE(FileReplacement::begin(dir.file("folder")));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"folder"});
}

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

std::string bodyBytes() {
  std::string bytes(3 * 4096 + 123, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + (i >> 8));
  return bytes;
}

TEST(FileReplacementAround, TakesTheBodyWithTheHeadBeforeItAndWhatIsWrittenAfter) {
  TempDir dir;
  test::writeRaw(dir.path() / "client.xapk", "old");
  fs::create_directory(dir.path() / "work");
  const std::string body = bodyBytes();
  test::writeRaw(dir.path() / "work" / "split.apk", body);
  const std::string head(4096, 'h');
  std::optional<FileReplacement> replacement =
      FileReplacement::beginAround(dir.file("client.xapk"), head, dir.file("work/split.apk"));
  if (!shiftsBytes(dir.path())) {
    // Nothing taken, nothing changed: the caller copies the body instead.
    EXPECT_FALSE(replacement);
    EXPECT_EQ(test::readRaw(dir.path() / "work" / "split.apk"), body);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"client.xapk", "work"}));
    GTEST_SKIP() << "this file system does not shift a file's bytes";
  }
  ASSERT_TRUE(replacement);
  EXPECT_FALSE(fs::exists(dir.path() / "work" / "split.apk")) << "the body is taken, not copied";
  EXPECT_EQ(test::readRaw(dir.path() / "client.xapk"), "old");
  EXPECT_TRUE(replacement->write("tail"));
  ASSERT_TRUE(replacement->commit());
  EXPECT_TRUE(test::readRaw(dir.path() / "client.xapk") == head + body + "tail");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"client.xapk", "work"}));
}

TEST(FileReplacementAround, RefusesWhatItCannotShiftAndLeavesTheBodyAsItWas) {
  TempDir dir;
  fs::create_directory(dir.path() / "work");
  const std::string body = bodyBytes();
  test::writeRaw(dir.path() / "work" / "split.apk", body);
  // A head that is no whole number of the file system's blocks.
  EXPECT_FALSE(FileReplacement::beginAround(dir.file("client.xapk"), std::string(4095, 'h'), dir.file("work/split.apk")));
  // A body with another name, which must keep its content.
  fs::create_hard_link(dir.path() / "work" / "split.apk", dir.path() / "work" / "other.apk");
  EXPECT_FALSE(FileReplacement::beginAround(dir.file("client.xapk"), std::string(4096, 'h'), dir.file("work/split.apk")));
  fs::remove(dir.path() / "work" / "other.apk");
  // No body, no folder for the target.
  EXPECT_FALSE(FileReplacement::beginAround(dir.file("client.xapk"), std::string(4096, 'h'), dir.file("work/none.apk")));
  EXPECT_FALSE(FileReplacement::beginAround(dir.file("missing/client.xapk"), std::string(4096, 'h'),
                                            dir.file("work/split.apk")));
  EXPECT_TRUE(test::readRaw(dir.path() / "work" / "split.apk") == body);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"work"});
  EXPECT_EQ(namesIn(dir.path() / "work"), std::vector<std::string>{"split.apk"});
}

TEST(OpenFileForReading, ReadsAFileThatMayNotBeWrittenAndSaysWhenItEnds) {
  TempDir dir;
  const fs::path path = dir.path() / "client.apk";
  test::writeRaw(path, "0123456789");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::optional<OpenFile> file = OpenFile::openForReading(dir.file("client.apk"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 10);
  char bytes[4] = {};
  EXPECT_TRUE(file->readExactlyAt(6, bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "6789");
  EXPECT_FALSE(file->readExactlyAt(7, bytes, 4)) << "three bytes are left, not four";
  EXPECT_FALSE(file->readExactlyAt(-1, bytes, 1));
  EXPECT_TRUE(file->readExactlyAt(10, bytes, 0));
  file->close();
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_FALSE(OpenFile::openForReading(dir.file("missing.apk")));
  EXPECT_FALSE(OpenFile::openForReading(dir.text()));
}

}  // namespace
}  // namespace pendrok::platform
