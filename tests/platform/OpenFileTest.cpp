/*
 * Checks OpenFile, a movable handle to an existing file that is read by offset. The tests cover
 * paths that cannot be opened, reads at and past the end, a file that changes while open, and the
 * state left by a move or a close.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Files.h"
#include "tests/support/TestSupport.h"

namespace pendrok::platform {
namespace {

using test::TempDir;
using test::writeRaw;

TEST(OpenFile, FailsForMissingFileAndDirectory) {
  TempDir dir;
  EXPECT_FALSE(OpenFile::openExisting(dir.file("missing.smali")).has_value());
  EXPECT_FALSE(OpenFile::openExisting(dir.text()).has_value());
  EXPECT_FALSE(OpenFile::openExisting(Text()).has_value());
  // A failed open must not have created the file.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.smali"));
}

TEST(OpenFile, ReadsAtOffsetsAndStopsAtTheEnd) {
  TempDir dir;
  writeRaw(dir.path() / "file.smali", "0123456789");
  auto file = OpenFile::openExisting(dir.file("file.smali"));
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->isOpen());
  EXPECT_EQ(file->size(), 10);
  EXPECT_EQ(file->readAt(3, 4), "3456");
  // Ten bytes are asked for at offset 8 of 10, so only the last two come back. An offset at the
  // end or below zero gives an empty result, not an error.
  EXPECT_EQ(file->readAt(8, 10), "89");
  EXPECT_EQ(file->readAt(10, 1), "");
  EXPECT_EQ(file->readAt(0, 0), "");
  EXPECT_EQ(file->readAt(-1, 3), "");
}

TEST(OpenFile, LetsOthersReadAndWriteMeanwhile) {
  TempDir dir;
  const auto path = dir.path() / "file.smali";
  writeRaw(path, "before");
  auto file = OpenFile::openExisting(dir.file("file.smali"));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(test::readRaw(path), "before");
  // The file is rewritten while open; size and content must follow, so neither may be remembered
  // from the opening.
  writeRaw(path, "after, longer");
  EXPECT_EQ(file->size(), 13);
  EXPECT_EQ(file->readAt(0, 64), "after, longer");
}

TEST(OpenFile, MovesAndCloses) {
  TempDir dir;
  writeRaw(dir.path() / "file.smali", "abc");
  auto opened = OpenFile::openExisting(dir.file("file.smali"));
  ASSERT_TRUE(opened.has_value());
  OpenFile moved = std::move(*opened);
  EXPECT_FALSE(opened->isOpen());
  EXPECT_EQ(moved.readAt(0, 3), "abc");

  OpenFile assigned;
  assigned = std::move(moved);
  EXPECT_FALSE(moved.isOpen());
  EXPECT_TRUE(assigned.isOpen());
  assigned.close();
  EXPECT_FALSE(assigned.isOpen());
  // -1 tells a closed file from an empty one, and closing again below is allowed.
  EXPECT_EQ(assigned.size(), -1);
  EXPECT_EQ(assigned.readAt(0, 3), "");
  assigned.close();
}

}  // namespace
}  // namespace pendrok::platform
