// A file's new content written in pieces beside it and put in its place in
// one step: until the commit the file keeps its old content, and a
// replacement that is given up leaves nothing behind. And a file opened for
// reading only, which a file that may not be written allows too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/support/TestSupport.h"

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
