// Windows rules of the file layer: attributes carried over and read-only files.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Files.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/TestSupport.h"

namespace pendrok::platform {
namespace {

using test::entriesIn;
using test::readRaw;
using test::TempDir;
using test::writeRaw;

DWORD attributesOf(const Text& path) {
  return GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str()));
}

void setAttributes(const Text& path, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str()), attributes));
}

TEST(WriteWholeFileAtomicallyOnWindows, KeepsAHiddenFileHidden) {
  TempDir dir;
  const Text target = dir.file("hidden.ini");
  writeRaw(test::fsPath(target), "old");
  setAttributes(target, FILE_ATTRIBUTE_HIDDEN);
  ASSERT_TRUE(writeWholeFileAtomically(target, "new"));
  EXPECT_EQ(readRaw(test::fsPath(target)), "new");
  EXPECT_NE(attributesOf(target) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(WriteWholeFileAtomicallyOnWindows, LeavesAReadOnlyFileAsItWas) {
  TempDir dir;
  const Text target = dir.file("locked.ini");
  writeRaw(test::fsPath(target), "old");
  setAttributes(target, FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(writeWholeFileAtomically(target, "new"));
  EXPECT_EQ(readRaw(test::fsPath(target)), "old");
  EXPECT_EQ(entriesIn(dir.path()), 1u);
  setAttributes(target, FILE_ATTRIBUTE_NORMAL);
}

TEST(CopyFileReplacingOnWindows, CopiesAReadOnlySourceAndLeavesNothingElse) {
  TempDir dir;
  const Text source = dir.file("source.png");
  writeRaw(test::fsPath(source), "png");
  setAttributes(source, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(copyFileReplacing(source, dir.file("target.png")), FsStatus::Ok);
  EXPECT_EQ(readRaw(dir.path() / "target.png"), "png");
  EXPECT_EQ(entriesIn(dir.path()), 2u);
  setAttributes(source, FILE_ATTRIBUTE_NORMAL);
  setAttributes(dir.file("target.png"), FILE_ATTRIBUTE_NORMAL);
}

TEST(CopyFileReplacingOnWindows, FailsOverAReadOnlyDestinationAndLeavesNothingElse) {
  TempDir dir;
  writeRaw(dir.path() / "source.png", "new");
  const Text target = dir.file("target.png");
  writeRaw(test::fsPath(target), "old");
  setAttributes(target, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(copyFileReplacing(dir.file("source.png"), target), FsStatus::Failed);
  EXPECT_EQ(readRaw(test::fsPath(target)), "old");
  EXPECT_EQ(entriesIn(dir.path()), 2u);
  setAttributes(target, FILE_ATTRIBUTE_NORMAL);
}

TEST(FilesOnWindows, DevicesAreNotFiles) {
  EXPECT_EQ(readWholeFile(u"NUL"), std::nullopt);
  EXPECT_FALSE(OpenFile::openExisting(u"NUL").has_value());
}

TEST(WriteWholeFileAtomicallyOnWindows, ReplacesTheFileThatASymbolicLinkNames) {
  TempDir dir;
  writeRaw(dir.path() / "real.ini", "old");
  const Text link = dir.file("link.ini");
  // Without the privilege (or under Wine 8, which reports success and makes
  // nothing) there is no link to follow.
  CreateSymbolicLinkW(reinterpret_cast<const wchar_t*>(link.c_str()),
                      reinterpret_cast<const wchar_t*>(dir.file("real.ini").c_str()),
                      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  const DWORD linkAttributes = attributesOf(link);
  if (linkAttributes == INVALID_FILE_ATTRIBUTES ||
      (linkAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    GTEST_SKIP() << "symbolic links cannot be made here";
  }
  ASSERT_TRUE(writeWholeFileAtomically(link, "new"));
  EXPECT_EQ(readRaw(dir.path() / "real.ini"), "new");
  EXPECT_NE(attributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(entriesIn(dir.path()), 2u);
}

}  // namespace
}  // namespace pendrok::platform
