/*
 * These tests check a line-based file editor against real files in a temporary directory. Fixtures
 * go in through writeRaw and come back through readRaw, so every byte, line ends included, is
 * compared without using the class under test. An edit takes open, then load, then replaceLine,
 * then save, while lineCount and readLine need only open. The later tests take steps out of that
 * order, or change the file between them, and expect a refusal with the disk left untouched.
 */
#include "settings/LineFile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace pendrok {
namespace {

using test::readRaw;
using test::TempDir;
using test::writeRaw;

constexpr int kSdkDomainLine = 738;

struct LineCase {
  const char* name;
  std::string content;
  int lineCount;
  Text line738;
  // The last line is replaced while its line end, or the lack of one, stays as it was.
  std::string afterReplacingLine738;  // by "x"
};

TEST(LineFile, SplitsAtCrLfAndLoneLf) {
  const LineCase cases[] = {
      {"CR LF at the end", "a\r\nb\r\n", 2, u"b", "a\r\nx\r\n"},
      {"no final line end", "a\r\nb", 2, u"b", "a\r\nx"},
      {"empty file", "", 1, u"", "x"},
      {"no line end at all", "abc", 1, u"abc", "x"},
      {"LF line ends", "a\nb\n", 2, u"b", "a\nx\n"},
      {"mixed line ends", "a\nb\r\nc", 3, u"c", "a\nb\r\nx"},
      {"lone CR is content", "a\rb\r\n", 1, u"a\rb", "x\r\n"},
      {"empty last line", "a\r\n\r\n", 2, u"", "a\r\nx\r\n"},
      {"line end alone", "\n", 1, u"", "x\n"},
  };
  TempDir dir;
  const Text path = dir.file("NdlhAPICreator.smali");
  for (const auto& c : cases) {
    writeRaw(dir.path() / "NdlhAPICreator.smali", c.content);
    LineFile file;
    ASSERT_TRUE(file.open(path)) << c.name;
    EXPECT_EQ(file.lineCount(), c.lineCount) << c.name;
    // No case has 738 lines, so the number falls back to the last line. "a\r\nb\r\n" has two lines
    // and gives "b". A final line end closes the last line and does not start an empty third one.
    EXPECT_EQ(file.readLine(kSdkDomainLine), c.line738) << c.name;
    ASSERT_TRUE(file.load()) << c.name;
    ASSERT_TRUE(file.replaceLine(kSdkDomainLine, u"x")) << c.name;
    ASSERT_TRUE(file.save()) << c.name;
    file.close();
    EXPECT_EQ(readRaw(dir.path() / "NdlhAPICreator.smali"), c.afterReplacingLine738) << c.name;
  }
}

std::string numberedLines(int count, int replaced, const std::string& lineEnd) {
  std::string content;
  for (int i = 1; i <= count; ++i) {
    // Lines start at 1, so passing 0 for replaced leaves every line plain. The three bytes at the
    // end of a plain line are the UTF-8 form of U+4E2D, which makes byte offsets differ from
    // character offsets in the file.
    content += i == replaced ? std::string("    const-string v0, \"new.example\"")
                             : "    line " + std::to_string(i) + " \xE4\xB8\xAD";
    content += lineEnd;
  }
  return content;
}

TEST(LineFile, ReplacingLine738ChangesOnlyThatLine) {
  for (const std::string lineEnd : {"\n", "\r\n"}) {
    TempDir dir;
    writeRaw(dir.path() / "c.smali", numberedLines(1000, 0, lineEnd));
    LineFile file;
    ASSERT_TRUE(file.open(dir.file("c.smali")));
    EXPECT_EQ(file.lineCount(), 1000);
    EXPECT_EQ(file.readLine(kSdkDomainLine), u"    line 738 \u4E2D");
    EXPECT_EQ(file.readLine(0), u"    line 1 \u4E2D");
    EXPECT_EQ(file.readLine(5000), u"    line 1000 \u4E2D");
    ASSERT_TRUE(file.load());
    ASSERT_TRUE(file.replaceLine(kSdkDomainLine, u"    const-string v0, \"new.example\""));
    ASSERT_TRUE(file.save());
    // A successful save also closes the file, so another edit must begin with open. The close that
    // follows has nothing left to do.
    EXPECT_FALSE(file.isOpen());
    file.close();
    EXPECT_EQ(readRaw(dir.path() / "c.smali"), numberedLines(1000, kSdkDomainLine, lineEnd));
  }
}

TEST(LineFile, FindsALineEndSplitBetweenReadChunks) {
  // The scan reads 64 KiB at a time; put a CR at the end of the first chunk
  // and its LF at the start of the second.
  const std::size_t chunk = 64 * 1024;
  const std::string content = std::string(chunk - 1, 'a') + "\r\n" + "tail";
  TempDir dir;
  writeRaw(dir.path() / "big.smali", content);
  LineFile file;
  ASSERT_TRUE(file.open(dir.file("big.smali")));
  EXPECT_EQ(file.lineCount(), 2);
  EXPECT_EQ(file.readLine(1), Text(chunk - 1, u'a'));
  EXPECT_EQ(file.readLine(2), u"tail");
}

TEST(LineFile, DecodesTheWholeLineAsUtf8) {
  TempDir dir;
  // The length 9 is given because the embedded zero byte would otherwise end the string. The
  // literal is split before "a" because the hex escape would take that letter as another digit.
  writeRaw(dir.path() / "c.smali", std::string("\xE5\x9F\x9F\xFF" "a\0b\r\n", 9));
  LineFile file;
  ASSERT_TRUE(file.open(dir.file("c.smali")));
  // The invalid byte FF becomes one U+FFFD and the zero stays in the line, so five units are
  // expected.
  EXPECT_EQ(file.readLine(1), Text(u"\u57DF\uFFFDa\0b", 5));
}

TEST(LineFile, ReadsTheFileOnDiskWithoutLoading) {
  TempDir dir;
  writeRaw(dir.path() / "c.smali", "one\r\ntwo\r\n");
  LineFile file;
  ASSERT_TRUE(file.open(dir.file("c.smali")));
  EXPECT_EQ(file.readLine(2), u"two");
  EXPECT_FALSE(file.replaceLine(2, u"x"));  // nothing loaded
  ASSERT_TRUE(file.load());
  ASSERT_TRUE(file.replaceLine(2, u"changed"));
  EXPECT_EQ(file.readLine(2), u"two");  // unsaved edits are not on disk
}

TEST(LineFile, OpenOfAMissingFileFails) {
  TempDir dir;
  LineFile file;
  EXPECT_FALSE(file.open(dir.file("missing.smali")));
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.lineCount(), 0);
  EXPECT_EQ(file.readLine(kSdkDomainLine), u"");
  EXPECT_FALSE(file.load());
  EXPECT_FALSE(file.save());
  EXPECT_FALSE(file.open(dir.text()));  // a directory is no text file
  // Neither the failed open nor the refused save may create the file.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.smali"));
}

TEST(LineFile, RefusesToLoadAFileThatChangedSinceItWasOpened) {
  TempDir dir;
  writeRaw(dir.path() / "c.smali", "a\r\n");
  LineFile file;
  ASSERT_TRUE(file.open(dir.file("c.smali")));
  // The file grows from 3 to 6 bytes after open, so what open found no longer describes it.
  writeRaw(dir.path() / "c.smali", "a\r\nb\r\n");
  EXPECT_FALSE(file.load());
  EXPECT_FALSE(file.save());
  EXPECT_EQ(readRaw(dir.path() / "c.smali"), "a\r\nb\r\n");
}

TEST(LineFile, CloseForgetsEverything) {
  TempDir dir;
  writeRaw(dir.path() / "c.smali", "a\r\nb");
  LineFile file;
  file.close();  // closing a closed file does nothing
  ASSERT_TRUE(file.open(dir.file("c.smali")));
  ASSERT_TRUE(file.load());
  file.close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.replaceLine(1, u"x"));
  EXPECT_FALSE(file.save());
  EXPECT_EQ(readRaw(dir.path() / "c.smali"), "a\r\nb");
}

}  // namespace
}  // namespace pendrok
