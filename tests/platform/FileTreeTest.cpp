// Whole trees and growing files: what a batch copies, removes, moves and logs.
#include "platform/FileTree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestSupport.h"

namespace pendrok::platform {
namespace {

namespace fs = std::filesystem;
using test::readRaw;
using test::TempDir;
using test::writeRaw;

// A project-like tree: nested folders, Chinese names, an empty folder, and
// the two folders a copy leaves out.
void writeTree(const fs::path& root) {
  writeRaw(root / "apktool.yml", "version: 2.7.0\n");
  writeRaw(root / "res" / "values" / "strings.xml", "<resources/>");
  writeRaw(root / test::fsPath(u"assets/素材/登录 视频.mp4"), std::string(70000, '\x01'));
  fs::create_directories(root / "empty");
  writeRaw(root / "build" / "apk" / "classes.dex", "dex");
  writeRaw(root / "dist" / "client.apk", "PK");
  writeRaw(root / "smali" / "build" / "Nested.smali", "kept: only the top level is left out");
}

TEST(CopyDirectoryTree, CopiesEverythingButTheTopLevelNamesLeftOut) {
  TempDir dir;
  writeTree(dir.path() / "client");

  ASSERT_TRUE(copyDirectoryTree(dir.file("client"), test::textPath(dir.path() / test::fsPath(u"变体 一")), {u"build", u"dist"}));

  const fs::path copy = dir.path() / test::fsPath(u"变体 一");
  EXPECT_EQ(readRaw(copy / "apktool.yml"), "version: 2.7.0\n");
  EXPECT_EQ(readRaw(copy / "res" / "values" / "strings.xml"), "<resources/>");
  EXPECT_EQ(readRaw(copy / test::fsPath(u"assets/素材/登录 视频.mp4")), std::string(70000, '\x01'));
  EXPECT_TRUE(fs::is_directory(copy / "empty"));
  EXPECT_EQ(readRaw(copy / "smali" / "build" / "Nested.smali"), "kept: only the top level is left out");
  EXPECT_FALSE(fs::exists(copy / "build"));
  EXPECT_FALSE(fs::exists(copy / "dist"));
  // The source is untouched.
  EXPECT_TRUE(fs::exists(dir.path() / "client" / "dist" / "client.apk"));
}

TEST(CopyDirectoryTree, RefusesAnExistingDestinationAndAMissingSource) {
  TempDir dir;
  writeTree(dir.path() / "client");
  writeRaw(dir.path() / "taken" / "mine.txt", "mine");
  EXPECT_FALSE(copyDirectoryTree(dir.file("client"), dir.file("taken")));
  EXPECT_EQ(readRaw(dir.path() / "taken" / "mine.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir.path() / "taken" / "apktool.yml"));
  EXPECT_FALSE(copyDirectoryTree(dir.file("missing"), dir.file("copy")));
  EXPECT_FALSE(fs::exists(dir.path() / "copy"));
}

TEST(RemoveDirectoryTree, RemovesEverythingAndTakesAMissingTreeAsRemoved) {
  TempDir dir;
  writeTree(dir.path() / test::fsPath(u"变体"));
  writeRaw(dir.path() / "beside.txt", "stays");
  EXPECT_TRUE(removeDirectoryTree(test::textPath(dir.path() / test::fsPath(u"变体"))));
  EXPECT_FALSE(fs::exists(dir.path() / test::fsPath(u"变体")));
  EXPECT_EQ(readRaw(dir.path() / "beside.txt"), "stays");
  EXPECT_TRUE(removeDirectoryTree(dir.file("never made")));
  EXPECT_FALSE(removeDirectoryTree(u""));
}

TEST(MoveFileReplacing, MovesOverAnOlderFile) {
  TempDir dir;
  writeRaw(dir.path() / "new_client.apk", "signed");
  writeRaw(dir.path() / test::fsPath(u"北区.apk"), "an older package");
  ASSERT_TRUE(moveFileReplacing(dir.file("new_client.apk"), test::textPath(dir.path() / test::fsPath(u"北区.apk"))));
  EXPECT_EQ(readRaw(dir.path() / test::fsPath(u"北区.apk")), "signed");
  EXPECT_FALSE(fs::exists(dir.path() / "new_client.apk"));
  EXPECT_FALSE(moveFileReplacing(dir.file("new_client.apk"), dir.file("again.apk")));
}

TEST(AppendingFile, EmptiesTheFileAndKeepsEachPieceReadableAtOnce) {
  TempDir dir;
  writeRaw(dir.path() / "variant.log", "an earlier run's log");
  AppendingFile log(dir.file("variant.log"));
  ASSERT_TRUE(log.isOpen());
  EXPECT_EQ(readRaw(dir.path() / "variant.log"), "");
  EXPECT_TRUE(log.append("开始编译……\r\n"));
  EXPECT_EQ(readRaw(dir.path() / "variant.log"), "开始编译……\r\n");
  EXPECT_TRUE(log.append(BytesView("\0x", 2)));
  EXPECT_EQ(readRaw(dir.path() / "variant.log"), "开始编译……\r\n" + std::string("\0x", 2));

  AppendingFile nowhere(test::textPath(dir.path() / "missing" / "x.log"));
  EXPECT_FALSE(nowhere.isOpen());
  EXPECT_FALSE(nowhere.append("lost"));
}

}  // namespace
}  // namespace pendrok::platform
