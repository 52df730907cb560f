/*
 * Tests the INI functions that work without a document object: iniValueIn and iniTextWithValue on
 * text in memory, iniReadString and iniWriteString on files. The read tests fix how names are
 * matched and values trimmed, unquoted and cut. The write tests run one table through memory and
 * through files, then add what only files can show: encodings, bytes that do not decode, and paths
 * that are missing or unreadable. A missing value reads as an empty text, while a refused write
 * leaves the content as it was.
 */
#include "settings/IniProfile.h"

#include <gtest/gtest.h>

#include <filesystem>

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

// Holds the awkward forms on purpose: a key above any section, Host twice in one section, quotes
// that do not pair up, spaces inside the section brackets, tabs around and within a value, and a
// last line without a line end.
const Text kSample =
    u"; comment=1\r\n"
    u"[Server]\r\n"
    u"  Host = 10.0.0.1  \r\n"
    u"Port=\"8080\"\r\n"
    u"Name=' spaced '\r\n"
    u"Empty=\r\n"
    u"Quote=\"abc\r\n"
    u"Mixed=\"abc'\r\n"
    u"host=second\r\n"
    u"#hidden=1\r\n"
    u"[ Spaced Section ]\r\n"
    u"\tKey\t=\tvalue\twith\ttabs\t\r\n"
    u"[other]\r\n"
    u"Host=other-host";

struct ReadCase {
  Text section;
  Text key;
  Text expected;
};

TEST(IniRead, MatchesNamesWithoutRegardToCaseAndTrimsValues) {
  // The names asked for are trimmed as well as those in the text. Quotes come off after the outer
  // spaces, and only as a matching pair, so ' spaced ' keeps its inner spaces and "abc' stays
  // whole.
  const ReadCase cases[] = {
      {u"Server", u"Host", u"10.0.0.1"},
      {u"server", u"HOST", u"10.0.0.1"},  // the first of two keys of that name
      {u" Server ", u" host\t", u"10.0.0.1"},
      {u"Server", u"Port", u"8080"},
      {u"Server", u"Name", u" spaced "},
      {u"Server", u"Empty", u""},
      {u"Server", u"Quote", u"\"abc"},  // no closing quote: kept
      {u"Server", u"Mixed", u"\"abc'"},
      {u"Server", u"comment", u""},     // comments are no keys
      {u"Server", u"#hidden", u""},
      {u"Server", u"Key", u""},         // belongs to the next section
      {u"spaced section", u"key", u"value\twith\ttabs"},
      {u"OTHER", u"host", u"other-host"},  // last line without a line end
      {u"Server", u"missing", u""},
      {u"missing", u"Host", u""},
      {u"", u"Host", u""},
      {u"Server", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(iniValueIn(kSample, c.section, c.key), c.expected)
        << test::utf8(c.section) << "/" << test::utf8(c.key);
  }
}

// A value of exactly the limit passes uncut, and one 100 characters longer comes back as its first
// kIniValueLimit characters.
TEST(IniRead, CutsLongValues) {
  for (std::size_t length : {std::size_t{kIniValueLimit}, std::size_t{kIniValueLimit} + 100}) {
    const Text text = u"[s]\nk=" + Text(length, u'x') + u"\n";
    EXPECT_EQ(iniValueIn(text, u"s", u"k"), Text(kIniValueLimit, u'x')) << length;
  }
}

TEST(IniRead, ReadsFilesInEveryEncoding) {
  TempDir dir;
  writeRaw(dir.path() / "ansi.ini", "[update]\r\nserver=1.2.3.4\r\n");
  writeRaw(dir.path() / "utf8.ini", "\xEF\xBB\xBF[update]\nserver=\xE6\x9B\xB4\n");
  // The length of 22 is needed because the text contains zero bytes and would otherwise end at the
  // first. The value's bytes 34 66 are U+6634, low byte first; 34 is written as an escape since a
  // plain 4 after \0 would be read as part of that octal escape.
  writeRaw(dir.path() / "utf16.ini",
           std::string("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x34\x66\r\0\n\0", 22));
  EXPECT_EQ(iniReadString(dir.file("ansi.ini"), u"update", u"server"), u"1.2.3.4");
  EXPECT_EQ(iniReadString(dir.file("utf8.ini"), u"Update", u"Server"), u"\u66F4");
  EXPECT_EQ(iniReadString(dir.file("utf16.ini"), u"s", u"k"), u"\u6634");
  // A missing file and an empty path both read as empty, with no way to tell them from an empty
  // value.
  EXPECT_EQ(iniReadString(dir.file("missing.ini"), u"update", u"server"), u"");
  EXPECT_EQ(iniReadString(u"", u"update", u"server"), u"");
}

// There is no field for refusal: a row whose before and after are equal means a refused write. A
// write that is accepted but changes nothing therefore does not fit this table.
struct WriteCase {
  const char* name;
  Text before;
  Text section;
  Text key;
  Text value;
  Text after;
};

// Every write changes only what it must; the same cases hold for text in
// memory and for files (plain ASCII, so any ANSI code page reads them alike).
const WriteCase kWrites[] = {
    {"value replaced, every other byte kept",
     u"; server list\r\n[Server]\r\n  Host = 10.0.0.1  \r\nPort=80\r\n\r\n[x]\r\nHost=1\r\n",
     u"Server", u"Host", u"192.168.1.9",
     u"; server list\r\n[Server]\r\n  Host = 192.168.1.9\r\nPort=80\r\n\r\n[x]\r\nHost=1\r\n"},
    {"names matched without regard to case, file's spelling kept",
     u"[Server]\nHOST=a\n", u"server", u"host", u"b", u"[Server]\nHOST=b\n"},
    {"quoted value replaced", u"[s]\r\nk=\"old\"\r\n", u"s", u"k", u"new", u"[s]\r\nk=new\r\n"},
    {"empty value written", u"[s]\r\nk=old\r\n", u"s", u"k", u"", u"[s]\r\nk=\r\n"},
    {"key added after the section's last key, LF kept",
     u"[a]\nx=1\n; about b\n\n[b]\ny=2\n", u"a", u"z", u"3",
     u"[a]\nx=1\nz=3\n; about b\n\n[b]\ny=2\n"},
    {"key added to a section without keys", u"[a]\r\n[b]\r\n", u"a", u"k", u"v",
     u"[a]\r\nk=v\r\n[b]\r\n"},
    {"key added after a last line without line end", u"[a]\r\nx=1", u"A", u"k", u"v",
     u"[a]\r\nx=1\r\nk=v"},
    {"section added after a blank line", u"[a]\r\nx=1\r\n", u"b", u"k", u"v",
     u"[a]\r\nx=1\r\n\r\n[b]\r\nk=v\r\n"},
    {"section added to a file ending in a blank line", u"[a]\nx=1\n\n", u"b", u"k", u"v",
     u"[a]\nx=1\n\n[b]\nk=v\n"},
    {"section added to a file without a final line end", u"[a]\nx=1", u"b", u"k", u"v",
     u"[a]\nx=1\n\n[b]\nk=v\n"},
    {"section added to an empty file", u"", u"update", u"port", u"8001",
     u"[update]\r\nport=8001\r\n"},
    {"byte-order mark stays first", u"\uFEFF[a]\r\nk=1\r\n", u"a", u"k", u"2",
     u"\uFEFF[a]\r\nk=2\r\n"},
    {"line break in the value refused", u"[a]\r\nk=1\r\n", u"a", u"k", u"2\r\nevil=1",
     u"[a]\r\nk=1\r\n"},
    {"'=' in the key refused", u"[a]\r\nk=1\r\n", u"a", u"k=x", u"2", u"[a]\r\nk=1\r\n"},
    {"empty section refused", u"[a]\r\nk=1\r\n", u"", u"k", u"2", u"[a]\r\nk=1\r\n"},
};

// New keys go right below the section's last key, not at the section's end: z=3 lands under x=1
// and above the comment and blank line that precede [b]. A key added after an unended last line
// leaves the file unended too, whereas a new section ends with a line break.
TEST(IniWrite, ChangesOnlyTheKeysLineInMemory) {
  for (const auto& c : kWrites) {
    EXPECT_EQ(iniTextWithValue(c.before, c.section, c.key, c.value), c.after) << c.name;
  }
}

TEST(IniWrite, ChangesOnlyTheKeysLineInFiles) {
  TempDir dir;
  const Text path = dir.file("autoupdate.ini");
  for (const auto& c : kWrites) {
    // Rewritten for every row, so no row depends on what the previous one left.
    writeRaw(dir.path() / "autoupdate.ini", test::utf8(c.before));
    const bool refused = c.before == c.after;  // a refused write leaves the text as it was
    EXPECT_EQ(iniWriteString(path, c.section, c.key, c.value), !refused) << c.name;
    EXPECT_EQ(readRaw(dir.path() / "autoupdate.ini"), test::utf8(c.after)) << c.name;
    if (!refused) {
      // A refused value was not stored, so reading it back makes sense for accepted writes alone.
      EXPECT_EQ(iniReadString(path, c.section, c.key), c.value) << c.name;
    }
  }
}

TEST(IniWrite, KeepsBytesThatDoNotDecode) {
  TempDir dir;
  // The undecodable bytes stand both before the changed line and after it, so a write that decoded
  // and re-encoded the whole text would be caught on either side.
  const std::string before = "; \xFF\xC3 broken\r\n[s]\r\nk=1\r\nnote=\x80\x81\r\n";
  writeRaw(dir.path() / "f.ini", before);
  ASSERT_TRUE(iniWriteString(dir.file("f.ini"), u"s", u"k", u"2"));
  EXPECT_EQ(readRaw(dir.path() / "f.ini"), "; \xFF\xC3 broken\r\n[s]\r\nk=2\r\nnote=\x80\x81\r\n");
}

TEST(IniWrite, CreatesAMissingFileButNoDirectory) {
  TempDir dir;
  ASSERT_TRUE(iniWriteString(dir.file("myupdate.ini"), u"update", u"url", u"http://h/p"));
  // With no existing line ends to follow, a new file gets CR LF.
  EXPECT_EQ(readRaw(dir.path() / "myupdate.ini"), "[update]\r\nurl=http://h/p\r\n");

  // The parent directory is missing, and the write must fail rather than create it.
  EXPECT_FALSE(iniWriteString(dir.file("ini/myupdate.ini"), u"update", u"url", u"x"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ini"));
  EXPECT_FALSE(iniWriteString(u"", u"update", u"url", u"x"));
}

TEST(IniWrite, LeavesAnUnreadableFileAlone) {
  TempDir dir;
  // A directory under the file's name cannot be read, and the write must not treat that as a
  // missing file to create.
  std::filesystem::create_directory(dir.path() / "autoupdate.ini");
  EXPECT_FALSE(iniWriteString(dir.file("autoupdate.ini"), u"s", u"k", u"v"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "autoupdate.ini"));
}

TEST(IniWrite, KeepsAUtf16File) {
  TempDir dir;
  // FF FE, then "[s]\r\nk=1\r\n" in UTF-16 LE, then an odd last byte.
  std::string before("\xFF\xFE", 2);
  // Each ASCII character becomes itself plus a zero byte. The braces matter: with parentheses the
  // string would be c copies of the zero character.
  for (char c : std::string("[s]\r\nk=1\r\n")) before += std::string{c, '\0'};
  writeRaw(dir.path() / "f.ini", before + "\x01");
  // Asks for S and K while the file has s and k; the expected bytes keep the file's spelling.
  ASSERT_TRUE(iniWriteString(dir.file("f.ini"), u"S", u"K", u"\u4E2D"));
  std::string after("\xFF\xFE", 2);
  for (char c : std::string("[s]\r\nk=")) after += std::string{c, '\0'};
  // U+4E2D with its low byte first. The odd byte 01 must still follow the last line end, although
  // the value before it changed.
  after += "\x2D\x4E";
  for (char c : std::string("\r\n")) after += std::string{c, '\0'};
  EXPECT_EQ(readRaw(dir.path() / "f.ini"), after + "\x01");
  EXPECT_EQ(iniReadString(dir.file("f.ini"), u"s", u"k"), u"\u4E2D");
}

#ifndef _WIN32
TEST(IniWrite, UsesTheAnsiCodePage) {
  // Set before any file is read, as the name lookup, the value read and the bytes written below
  // all depend on GBK.
  test::ScopedVariable codePage("PENDROK_ANSI_CODEPAGE", "GBK");
  TempDir dir;
  writeRaw(dir.path() / "f.ini", "[\xB8\xFC\xD0\xC2]\r\nname=\xBE\xC9\r\n");  // [更新] name=旧
  EXPECT_EQ(iniReadString(dir.file("f.ini"), u"\u66F4\u65B0", u"name"), u"\u65E7");
  ASSERT_TRUE(iniWriteString(dir.file("f.ini"), u"\u66F4\u65B0", u"name", u"\u65B0"));
  // Only the value's two bytes change, from BE C9 to D0 C2; the section name keeps its GBK bytes
  // and the file gains no mark.
  EXPECT_EQ(readRaw(dir.path() / "f.ini"), "[\xB8\xFC\xD0\xC2]\r\nname=\xD0\xC2\r\n");
}
#endif

}  // namespace
}  // namespace pendrok
