/*
 * Checks the file functions that the settings code builds on, each against real files in a
 * temporary directory. Fixtures are laid down and results read back with raw helpers, so a fault
 * in the functions under test cannot hide itself. Reading reports failure as empty content, while
 * writing, copying, creating and deleting return false. Most failure cases also look at the
 * directory afterwards, because a failed call must leave nothing new behind. The text tests show
 * what decoding loses and therefore what a read followed by a write changes in a file.
 */
#include "settings/FileAccess.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Files.h"
#include "settings/TextOperations.h"
#include "tests/support/TestSupport.h"

#ifndef _WIN32
#include "tests/support/ScopedEnvironment.h"
#endif

namespace pendrok {
namespace {

using test::readRaw;
using test::TempDir;
using test::u;
using test::writeRaw;

// The directory's path as a Text ending in a separator, for paths built by
// plain concatenation as the callers build them.
Text slash(const Text& path) { return path + platform::kPathSeparator; }

TEST(ReadFileBytes, GivesEveryByteOrNothing) {
  TempDir dir;
  // The length is given because the constructor would otherwise stop at the zero byte and keep
  // only "a".
  const std::string bytes("a\0b\r\n\xFF", 6);
  writeRaw(dir.path() / "f.bin", bytes);
  writeRaw(dir.path() / "empty", "");
  EXPECT_EQ(readFileBytes(dir.file("f.bin")), bytes);
  EXPECT_EQ(readFileBytes(dir.file("empty")), "");
  // A missing file, a directory and an empty path give the same result as an empty file, so a
  // caller that must tell them apart has to ask separately.
  EXPECT_EQ(readFileBytes(dir.file("missing")), "");
  EXPECT_EQ(readFileBytes(dir.text()), "");  // a directory
  EXPECT_EQ(readFileBytes(u""), "");
}

TEST(WriteFileBytes, CreatesAndReplacesWholeFiles) {
  TempDir dir;
  const Text path = dir.file("f.txt");
  ASSERT_TRUE(writeFileBytes(path, "a longer first content"));
  // The second content is shorter than the first, so a write that did not cut the file would leave
  // a tail of the old text behind.
  ASSERT_TRUE(writeFileBytes(path, std::string("x\0y", 3)));
  EXPECT_EQ(readRaw(dir.path() / "f.txt"), std::string("x\0y", 3));
  ASSERT_TRUE(writeFileBytes(path, ""));
  EXPECT_EQ(readRaw(dir.path() / "f.txt"), "");
  // Nothing but the file itself is left in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WriteFileBytes, FailsWithoutCreatingAnything) {
  TempDir dir;
  writeRaw(dir.path() / "plain", "keep");
  std::filesystem::create_directory(dir.path() / "sub");
  EXPECT_FALSE(writeFileBytes(u"", "x"));
  // Parent directories are not created here, unlike in copyFileCreatingDirectories.
  EXPECT_FALSE(writeFileBytes(dir.file("missing/f.txt"), "x"));
  EXPECT_FALSE(writeFileBytes(dir.file("plain/f.txt"), "x"));  // under a regular file
  EXPECT_FALSE(writeFileBytes(dir.file("sub"), "x"));          // a directory
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "sub"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "sub"));
  EXPECT_EQ(readRaw(dir.path() / "plain"), "keep");
  // Only plain and sub remain, so no failed call left a temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  Text text;
};

TEST(TextFiles, DecodeUtf8AsWindowsDoes) {
  // The byte-order mark stays in the text as U+FEFF, so writing the text back keeps it. A byte
  // that fits nowhere becomes one U+FFFD, as does a lead byte such as C3 with nothing after it.
  // The literal "a\xFF" "b" is split because 'b' is a hexadecimal digit and would otherwise join
  // the escape.
  const Utf8Case cases[] = {
      {"byte-order mark kept", "\xEF\xBB\xBF<a/>", u"\uFEFF<a/>"},
      {"zero byte ends the text", std::string("ab\0cd", 5), u"ab"},
      {"invalid bytes", "a\xFF" "b\xC3", u"a\uFFFDb\uFFFD"},
      {"line ends unchanged", "a\r\nb\nc\r", u"a\r\nb\nc\r"},
      {"multi-byte", "\xE6\x9B\xB4\xE6\x96\xB0", u"\u66F4\u65B0"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    writeRaw(dir.path() / "f.txt", c.bytes);
    EXPECT_EQ(readTextFile(dir.file("f.txt")), c.text) << c.name;
  }
}

TEST(TextFiles, WriteBackAfterAnEdit) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;  // once "old" is replaced by "new" and the text written back
  };
  // A round trip is not lossless. What follows a zero byte is gone after the write: the 8 bytes of
  // "old\0tail" become the 3 of "new". An undecodable byte returns as the three bytes of U+FFFD,
  // even though the edit never touched it.
  const Case cases[] = {
      {"byte-order mark", "\xEF\xBB\xBFold\r\n", "\xEF\xBB\xBFnew\r\n"},
      {"file shortened at a zero byte", std::string("old\0tail", 8), "new"},
      {"invalid bytes become EF BF BD", "\xFFold\xC3", "\xEF\xBF\xBDnew\xEF\xBF\xBD"},
  };
  TempDir dir;
  const Text path = dir.file("f.txt");
  for (const auto& c : cases) {
    writeRaw(dir.path() / "f.txt", c.before);
    Text text = readTextFile(path);
    replaceAll(text, u"old", u"new");
    ASSERT_TRUE(writeTextFile(path, text)) << c.name;
    EXPECT_EQ(readRaw(dir.path() / "f.txt"), c.after) << c.name;
  }
}

#ifndef _WIN32
TEST(AnsiTextFiles, RoundTripInTheConfiguredCodePage) {
  // Selects the code page for both directions, so it must be in place before the first write
  // below.
  test::ScopedVariable codePage("PENDROK_ANSI_CODEPAGE", "GBK");
  TempDir dir;
  const Text path = dir.file("version.dat");
  ASSERT_TRUE(writeAnsiTextFile(path, u"\u7248\u672C1.0\r\n"));
  // The two Chinese characters take two bytes each in GBK. The literal is split so that the digit
  // 1 does not become part of the escape \xBE.
  EXPECT_EQ(readRaw(dir.path() / "version.dat"), "\xB0\xE6\xB1\xBE" "1.0\r\n");
  EXPECT_EQ(readAnsiTextFile(path), u"\u7248\u672C1.0\r\n");

  // A character that GBK lacks becomes its substitute character.
  ASSERT_TRUE(writeAnsiTextFile(path, u"a\u16A0b"));
  EXPECT_EQ(readRaw(dir.path() / "version.dat"), "a?b");

  writeRaw(dir.path() / "version.dat", std::string("1.2\0junk", 8));
  // As with UTF-8, the text ends at the first zero byte.
  EXPECT_EQ(readAnsiTextFile(path), u"1.2");
}
#endif

TEST(FileExists, DropsOneTrailingSeparator) {
  TempDir dir;
  writeRaw(dir.path() / "file", "x");
  std::filesystem::create_directory(dir.path() / "sub");
  struct Case {
    Text path;
    bool expected;
  };
  // Exactly one separator is dropped. After two, "sub/" remains, which still names the directory.
  // With "file/" the drop decides the result, since POSIX does not find a regular file under a
  // name that ends in a slash.
  const Case cases[] = {
      {u"", false},
      {dir.file("file"), true},
      {dir.file("sub"), true},
      {slash(dir.file("sub")), true},
      {slash(slash(dir.file("sub"))), true},
      {slash(dir.file("file")), true},  // the separator goes before the file is asked about
      {dir.file("missing"), false},
      {slash(dir.file("missing")), false},
  };
  for (const auto& c : cases) EXPECT_EQ(fileExists(c.path), c.expected) << test::utf8(c.path);
}

#ifndef _WIN32
TEST(FileExists, KeepsASeparatorAfterAColonAndKnowsTheRoot) {
  TempDir dir;
  writeRaw(dir.path() / "c:", "a file whose name ends in a colon");
  // The root consists of nothing but its separator, so dropping that would leave an empty path,
  // which does not exist.
  EXPECT_TRUE(fileExists(u"/"));
  EXPECT_TRUE(fileExists(dir.file("c:")));
  // After a colon the separator stays, because on Windows "c:" and "c:/" mean different places.
  // Here "c:" is a regular file, so the path with a slash behind it is not found.
  EXPECT_FALSE(fileExists(slash(dir.file("c:"))));  // "c:/" is asked about as it stands
}
#endif

TEST(CopyFileCreatingDirectories, CopiesOverAnExistingFile) {
  TempDir dir;
  // The extra 7 bytes keep the size from being a multiple of a usual buffer size, so the last,
  // partial block is tested too.
  std::string large(200 * 1024 + 7, '\0');
  // The product i * 31 alone repeats every 256 bytes. Adding i / 251 shifts the pattern along the
  // file, so that a block lost or copied twice shows up.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31 + i / 251);
  writeRaw(dir.path() / "source.png", large);
  // The old file is longer than the new one, so a tail that was not cut off would be noticed.
  writeRaw(dir.path() / "res" / "icon.png", std::string(300 * 1024, 'o'));
  ASSERT_TRUE(copyFileCreatingDirectories(dir.file("source.png"), dir.file("res/icon.png")));
  EXPECT_EQ(readRaw(dir.path() / "res" / "icon.png"), large);
  EXPECT_EQ(readRaw(dir.path() / "source.png"), large);
}

TEST(CopyFileCreatingDirectories, CreatesTheWholeDirectoryChain) {
  TempDir dir;
  writeRaw(dir.path() / "login.mp4", "video");
  ASSERT_TRUE(copyFileCreatingDirectories(dir.file("login.mp4"),
                                          dir.file("assets/sound/video/login.mp4")));
  EXPECT_EQ(readRaw(dir.path() / "assets" / "sound" / "video" / "login.mp4"), "video");
}

TEST(CopyFileCreatingDirectories, OntoItselfSucceedsWithoutTouchingTheFile) {
  TempDir dir;
  writeRaw(dir.path() / "sub" / "bg.png", "picture");
  // The second spelling differs as text but leads to the same file, so comparing the two strings
  // would not be enough to recognise it.
  const Text spellings[] = {dir.file("sub/bg.png"), dir.file("sub/../sub/./bg.png")};
  for (const auto& destination : spellings) {
    EXPECT_TRUE(copyFileCreatingDirectories(dir.file("sub/bg.png"), destination))
        << test::utf8(destination);
    EXPECT_EQ(readRaw(dir.path() / "sub" / "bg.png"), "picture");
  }
  // Equal paths alone are no success: the source must exist.
  EXPECT_FALSE(copyFileCreatingDirectories(dir.file("gone.png"), dir.file("gone.png")));
}

TEST(CopyFileCreatingDirectories, FailsWithoutCreatingDirectories) {
  TempDir dir;
  writeRaw(dir.path() / "source", "s");
  writeRaw(dir.path() / "plain", "p");
  std::filesystem::create_directory(dir.path() / "target-dir");
  EXPECT_FALSE(copyFileCreatingDirectories(u"", dir.file("x")));
  EXPECT_FALSE(copyFileCreatingDirectories(dir.file("source"), u""));
  // The source is checked before directories are made, so new/dir must not appear for a copy that
  // cannot happen.
  EXPECT_FALSE(copyFileCreatingDirectories(dir.file("missing"), dir.file("new/dir/x")));
  EXPECT_FALSE(copyFileCreatingDirectories(dir.file("source"), dir.file("plain/x")));
  // A directory as destination is refused. The file is not placed inside it under its own name, as
  // cp would do.
  EXPECT_FALSE(copyFileCreatingDirectories(dir.file("source"), dir.file("target-dir")));
  EXPECT_FALSE(copyFileCreatingDirectories(dir.text(), dir.file("copy-of-dir")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "new"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "copy-of-dir"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "target-dir"));
  EXPECT_EQ(readRaw(dir.path() / "plain"), "p");
}

TEST(CreateDirectoryChain, CreatesEveryMissingLevel) {
  TempDir dir;
  writeRaw(dir.path() / "plain", "p");
  EXPECT_FALSE(createDirectoryChain(u""));
  EXPECT_TRUE(createDirectoryChain(dir.text()));
  // The trailing separator must not count as a further, empty level.
  EXPECT_TRUE(createDirectoryChain(slash(dir.file("a/b/c"))));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b" / "c"));
  // Directories that already exist count as success, so callers need not check first.
  EXPECT_TRUE(createDirectoryChain(dir.file("a/b/c")));  // already there
  EXPECT_FALSE(createDirectoryChain(dir.file("plain/d")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "plain" / "d"));
#ifndef _WIN32
  EXPECT_TRUE(createDirectoryChain(u"/"));
#endif
}

TEST(DeleteFile, DeletesOnlyExistingFiles) {
  TempDir dir;
  writeRaw(dir.path() / "f.sig", "s");
  std::filesystem::create_directory(dir.path() / "sub");
  EXPECT_TRUE(deleteFile(dir.file("f.sig")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "f.sig"));
  // Deleting a file that is already gone returns false, so a false result does not mean that the
  // file is still there.
  EXPECT_FALSE(deleteFile(dir.file("f.sig")));
  // The directory is empty, so std::filesystem::remove would have deleted it. Here it must be
  // refused.
  EXPECT_FALSE(deleteFile(dir.file("sub")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "sub"));
  EXPECT_FALSE(deleteFile(u""));
}

}  // namespace
}  // namespace pendrok
