/*
 * Tests IniFile, a document that is loaded once, read and changed in memory, and written back by
 * save. Many tests run the same input through iniReadString or iniWriteString as well, since both
 * ways must give the same values and bytes. The rest follow the document's state: where it came
 * from, whether it has unsaved changes, and what a refused set, a failed save or an undone save
 * leaves behind. Expected files are compared byte by byte, which covers encoding, line ends and
 * bytes that do not decode.
 */
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/IniProfile.h"
#include "tests/support/TestSupport.h"

#ifndef _WIN32
#include "tests/support/ScopedEnvironment.h"
#endif

namespace pendrok {
namespace {

namespace fs = std::filesystem;
using test::readRaw;
using test::TempDir;
using test::writeRaw;

// UTF-16 LE bytes of a text, for building and checking UTF-16 files.
std::string utf16Le(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// Serves both as a value to set and, in the read test, as a lookup with the value expected from
// it.
struct Entry {
  Text section;
  Text key;
  Text value;
};

// An absent before and an empty one are different cases: the first must load as Missing, the
// second as File, though both start a new text with CR LF.
struct SetsCase {
  const char* name;
  std::optional<std::string> before;  // none: no file
  std::vector<Entry> sets;
  std::string after;
};

// Must stay above the table of cases, which uses it: constants at this level are initialized in
// the order they are written.
const std::string kUtf16Mark("\xFF\xFE", 2);

// Each case as several sets on one document and the bytes they leave; later
// sets see what earlier ones added.
const SetsCase kSetsCases[] = {
    {"ANSI, CR LF: values replaced and a key added",
     "; servers\r\n[update]\r\nserver1 = 1.1.1.1 \r\nport1=80\r\n\r\n[other]\r\nport1=1\r\n",
     {{u"update", u"server1", u"2.2.2.2"}, {u"UPDATE", u"Port1", u"8001"},
      {u"update", u"ResAddress", u"http://h/p"}},
     "; servers\r\n[update]\r\nserver1 = 2.2.2.2\r\nport1=8001\r\nResAddress=http://h/p\r\n\r\n"
     "[other]\r\nport1=1\r\n"},
    {"LF kept for added keys and sections",
     "[update]\nResAddress=old\n",
     {{u"update", u"ResAddress", u"new"}, {u"update", u"BinAddress", u"new"},
      {u"extra", u"k", u"v"}, {u"extra", u"k2", u"v2"}},
     "[update]\nResAddress=new\nBinAddress=new\n\n[extra]\nk=v\nk2=v2\n"},
    {"missing sections added after a last line without line end",
     "[a]\r\nx=1",
     {{u"b", u"k", u"v"}, {u"a", u"y", u"2"}, {u"b", u"k", u"w"}},
     "[a]\r\nx=1\r\ny=2\r\n\r\n[b]\r\nk=w\r\n"},
    {"the same key set twice keeps the last value",
     "[s]\r\nk=1\r\n",
     {{u"s", u"k", u"2"}, {u"s", u"K", u"3"}},
     "[s]\r\nk=3\r\n"},
    {"UTF-8 with its mark, bytes that do not decode kept",
     "\xEF\xBB\xBF; \xFF broken\n[update]\nResAddress=old\n",
     {{u"update", u"ResAddress", u"http://\u66F4/"}, {u"\u66F4\u65B0", u"\u540D", u"\u65E7"}},
     "\xEF\xBB\xBF; \xFF broken\n[update]\nResAddress=http://\xE6\x9B\xB4/\n\n"
     "[\xE6\x9B\xB4\xE6\x96\xB0]\n\xE5\x90\x8D=\xE6\x97\xA7\n"},
    {"UTF-16 LE with its mark and an odd last byte",
     kUtf16Mark + utf16Le(u"[s]\r\nk=1\r\n") + "\x01",
     {{u"s", u"k", u"\u4E2D"}, {u"s", u"k2", u"x"}, {u"t", u"\u540D", u"y"}},
     kUtf16Mark + utf16Le(u"[s]\r\nk=\u4E2D\r\nk2=x\r\n\r\n[t]\r\n\u540D=y\r\n") + "\x01"},
    {"missing file created with CR LF",
     std::nullopt,
     {{u"update", u"ResAddressMd5", u"http://h/myupdate/md5.txt"},
      {u"update", u"ResAddress", u"http://h/myupdate/"}},
     "[update]\r\nResAddressMd5=http://h/myupdate/md5.txt\r\nResAddress=http://h/myupdate/\r\n"},
    {"empty file", "", {{u"update", u"port1", u"8001"}}, "[update]\r\nport1=8001\r\n"},
};

// Runs each case twice, through one document with a single save and through one iniWriteString per
// entry, and expects the same bytes. In the case starting from "[a]\r\nx=1", the first set appends
// section b with k=v, the second puts y=2 below x=1 and so ahead of b, and the third turns k=v
// into k=w.
TEST(IniFile, SeveralSetsAndOneSaveWriteWhatOneWriteAfterAnotherWould) {
  TempDir dir;
  const fs::path file = dir.path() / "autoupdate.ini";
  const Text path = dir.file("autoupdate.ini");
  auto prepare = [&](const SetsCase& c) {
    // Removing first matters for the case without a file, as the previous case or the first half
    // of this one has left one behind.
    fs::remove(file);
    if (c.before) writeRaw(file, *c.before);
  };
  for (const auto& c : kSetsCases) {
    prepare(c);
    IniFile ini = IniFile::load(path);
    EXPECT_EQ(ini.source(), c.before ? IniFile::Source::File : IniFile::Source::Missing) << c.name;
    for (const Entry& e : c.sets) {
      ASSERT_TRUE(ini.set(e.section, e.key, e.value)) << c.name;
      EXPECT_EQ(ini.value(e.section, e.key), e.value) << c.name;  // seen before any save
    }
    // The text is already complete before the save; save has to put exactly these bytes on disk.
    EXPECT_EQ(ini.bytes(), c.after) << c.name;
    EXPECT_TRUE(ini.hasChanges()) << c.name;
    ASSERT_TRUE(ini.save()) << c.name;
    EXPECT_FALSE(ini.hasChanges()) << c.name;
    EXPECT_EQ(readRaw(file), c.after) << c.name;

    // Back to the starting bytes, or the second half would run on the file just saved.
    prepare(c);
    for (const Entry& e : c.sets) {
      ASSERT_TRUE(iniWriteString(path, e.section, e.key, e.value)) << c.name;
    }
    EXPECT_EQ(readRaw(file), c.after) << c.name << " (one write per key)";
  }
}

TEST(IniFile, ReadsWhatIniReadStringReadsFromOneLoad) {
  TempDir dir;
  const fs::path file = dir.path() / "autoupdate.ini";
  // Covers trimmed spaces, both kinds of quotes, an empty value, and a value five characters over
  // the limit, which must read back cut to kIniValueLimit.
  writeRaw(file,
           "[update]\r\nserver1 = 10.0.0.1 \r\nport1=\"8080\"\r\nDefaultServerIp=\r\n"
           "ResAddress='http://h/'\r\n[other]\r\nResDefaultAddress=x\r\nlong=" +
               std::string(kIniValueLimit + 5, 'x') + "\r\n");
  const Text path = dir.file("autoupdate.ini");
  const IniFile ini = IniFile::load(path);
  // ResDefaultAddress exists only under [other], so asking for it under update gives an empty
  // text, the same answer as for an empty section or key name.
  const Entry reads[] = {
      {u"update", u"server1", u"10.0.0.1"},   {u"Update", u"PORT1", u"8080"},
      {u"update", u"DefaultServerIp", u""},   {u"update", u"ResAddress", u"http://h/"},
      {u"update", u"ResDefaultAddress", u""}, {u"other", u"long", Text(kIniValueLimit, u'x')},
      {u"", u"server1", u""},                 {u"update", u"", u""},
  };
  // Has to run while the file exists, because iniReadString goes to the disk; the second loop
  // needs just the loaded document.
  for (const Entry& r : reads) {
    EXPECT_EQ(iniReadString(path, r.section, r.key), r.value) << test::utf8(r.key);
  }
  // Every read comes from the one load: the file is not read again.
  fs::remove(file);
  for (const Entry& r : reads) {
    EXPECT_EQ(ini.value(r.section, r.key), r.value) << test::utf8(r.key);
  }
}

#ifndef _WIN32
TEST(IniFile, UsesTheAnsiCodePage) {
  // Set before the load, so that the bytes B8 FC D0 C2 are read as the section name looked up
  // below.
  test::ScopedVariable codePage("PENDROK_ANSI_CODEPAGE", "GBK");
  TempDir dir;
  writeRaw(dir.path() / "f.ini", "[\xB8\xFC\xD0\xC2]\r\nname=\xBE\xC9\r\n");  // [更新] name=旧
  IniFile ini = IniFile::load(dir.file("f.ini"));
  EXPECT_EQ(ini.value(u"\u66F4\u65B0", u"name"), u"\u65E7");
  ASSERT_TRUE(ini.set(u"\u66F4\u65B0", u"name", u"\u65B0"));
  ASSERT_TRUE(ini.set(u"\u66F4\u65B0", u"\u540D", u"x"));
  EXPECT_FALSE(ini.set(u"\u66F4\u65B0", u"\U0001F600", u"x"));  // no GBK for that name
  ASSERT_TRUE(ini.save());
  // The refused name left no trace, while the sets accepted before it were saved: the value is now
  // D0 C2, and the new key C3 FB stands on its own line.
  EXPECT_EQ(readRaw(dir.path() / "f.ini"), "[\xB8\xFC\xD0\xC2]\r\nname=\xD0\xC2\r\n\xC3\xFB=x\r\n");
}
#endif

// Each refused entry would damage the file or could not be found again: a line break would start a
// new line, "k=x" would read back as key k, and a leading ; or # would make the line a comment.
// After all of them the bytes, the old value and the unchanged state must hold.
TEST(IniFile, RefusedSetsLeaveTheDocumentAsItWas) {
  TempDir dir;
  const std::string utf8Before = "\xEF\xBB\xBF[a]\r\nk=1\r\n";
  const std::string utf16Before = kUtf16Mark + utf16Le(u"[a]\r\nk=1\r\n");
  writeRaw(dir.path() / "utf8.ini", utf8Before);
  writeRaw(dir.path() / "utf16.ini", utf16Before);
  // The texts with a zero character give their length, because without it they would end before
  // that character and become the valid "k" and "2". Blank names such as "  " and "\t" are refused
  // like empty ones.
  const Entry refused[] = {
      {u"", u"k", u"2"},          {u"  ", u"k", u"2"},       {u"a", u"", u"2"},
      {u"a", u"\t", u"2"},        {u"a", u"k", u"2\r\nx=1"}, {u"a", u"k", u"2\n"},
      {u"a\n", u"k", u"2"},       {u"a", u"k\r", u"2"},      {u"a", Text(u"k\0", 2), u"2"},
      {u"a", u"k", Text(u"2\0", 2)}, {u"a]", u"k", u"2"},    {u"a", u"k=x", u"2"},
      {u"a", u" ;k", u"2"},       {u"a", u"#k", u"2"},       {u"a", u"[k]", u"2"},
  };
  for (const char* name : {"utf8.ini", "utf16.ini"}) {
    IniFile ini = IniFile::load(dir.file(name));
    // Taken from the document rather than the constant, so one loop serves both encodings.
    const Bytes before = ini.bytes();
    for (const Entry& e : refused) {
      EXPECT_FALSE(ini.set(e.section, e.key, e.value))
          << name << ": " << test::utf8(e.section) << "/" << test::utf8(e.key);
      EXPECT_EQ(iniWriteString(dir.file(name), e.section, e.key, e.value), false);
    }
    EXPECT_EQ(ini.bytes(), before) << name;
    EXPECT_EQ(ini.value(u"a", u"k"), u"1") << name;
    EXPECT_FALSE(ini.hasChanges()) << name;
  }
  // A name that UTF-8 cannot carry (a lone surrogate) would never be found
  // again; UTF-16 carries it.
  IniFile utf8 = IniFile::load(dir.file("utf8.ini"));
  EXPECT_FALSE(utf8.set(u"a", u"\xD800", u"2"));
  EXPECT_FALSE(utf8.set(u"\xD800", u"k", u"2"));
  EXPECT_EQ(utf8.bytes(), utf8Before);
  IniFile utf16 = IniFile::load(dir.file("utf16.ini"));
  // Accepted in memory but not saved, which is why the UTF-16 file must still hold its old bytes
  // below.
  EXPECT_TRUE(utf16.set(u"a", u"\xD800", u"2"));
  EXPECT_EQ(utf16.value(u"a", u"\xD800"), u"2");

  EXPECT_EQ(readRaw(dir.path() / "utf8.ini"), utf8Before);
  EXPECT_EQ(readRaw(dir.path() / "utf16.ini"), utf16Before);

  // Without a path there is nowhere to save, so even a well-formed set is refused and the document
  // stays empty.
  IniFile noPath = IniFile::load(u"");
  EXPECT_FALSE(noPath.set(u"a", u"k", u"1"));
  EXPECT_TRUE(noPath.bytes().empty());
}

TEST(IniFile, AnUnreadableFileIsNeitherReadNorWritten) {
  TempDir dir;
  // A directory in the file's place exists but cannot be read as a file, which must be told apart
  // from a missing file: a missing one accepts sets and may be created.
  fs::create_directory(dir.path() / "autoupdate.ini");
  IniFile ini = IniFile::load(dir.file("autoupdate.ini"));
  EXPECT_EQ(ini.source(), IniFile::Source::Unreadable);
  EXPECT_EQ(ini.value(u"update", u"server1"), u"");
  EXPECT_FALSE(ini.set(u"update", u"server1", u"1.2.3.4"));
  EXPECT_FALSE(ini.hasChanges());
  // False even though nothing is pending; a readable or missing document without changes reports
  // true instead.
  EXPECT_FALSE(ini.save());
  EXPECT_TRUE(fs::is_directory(dir.path() / "autoupdate.ini"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "autoupdate.ini"));
}

TEST(IniFile, AMissingDirectoryIsNotCreatedAndTheChangesStay) {
  TempDir dir;
  // The file and its parent directory are both absent. That still loads as Missing and accepts
  // sets, so the problem shows up at the save.
  IniFile ini = IniFile::load(dir.file("ini/myupdate.ini"));
  EXPECT_EQ(ini.source(), IniFile::Source::Missing);
  ASSERT_TRUE(ini.set(u"update", u"ResAddress", u"http://h/"));
  EXPECT_FALSE(ini.save());
  EXPECT_FALSE(fs::exists(dir.path() / "ini"));
  // A failed save keeps the changes pending, which is what lets the caller try again below.
  EXPECT_TRUE(ini.hasChanges());
  EXPECT_EQ(ini.value(u"update", u"ResAddress"), u"http://h/");

  // Once the directory is there, the same save goes through.
  fs::create_directory(dir.path() / "ini");
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(readRaw(dir.path() / "ini" / "myupdate.ini"), "[update]\r\nResAddress=http://h/\r\n");
}

TEST(IniFile, SavesOnlyAfterAnAcceptedSet) {
  TempDir dir;
  const fs::path file = dir.path() / "f.ini";
  writeRaw(file, "[s]\r\nk=1\r\n");
  // Both documents are loaded before the file changes on disk, so each still holds the old text.
  IniFile untouched = IniFile::load(dir.file("f.ini"));
  IniFile sameValue = IniFile::load(dir.file("f.ini"));
  ASSERT_TRUE(sameValue.set(u"s", u"k", u"1"));  // the bytes stay as they were
  // An accepted set counts as a change even when it leaves the bytes equal, so the state cannot be
  // worked out by comparing texts.
  EXPECT_TRUE(sameValue.hasChanges());

  writeRaw(file, "changed by someone else");
  EXPECT_TRUE(untouched.save());  // nothing to write
  EXPECT_EQ(readRaw(file), "changed by someone else");
  EXPECT_TRUE(sameValue.save());  // written, as iniWriteString writes
  // The save replaces the whole file with the document's text, so what was written after the load
  // is lost.
  EXPECT_EQ(readRaw(file), "[s]\r\nk=1\r\n");

  // Nothing was set, so the save succeeds without creating the file.
  EXPECT_TRUE(IniFile::load(dir.file("missing.ini")).save());
  EXPECT_FALSE(fs::exists(dir.path() / "missing.ini"));
}

// Undo takes back the last save on disk but not the values in memory: the file returns to k=1
// while the document keeps k=2 as unsaved.
TEST(IniFile, UndoSavePutsTheFileBack) {
  TempDir dir;
  const fs::path existing = dir.path() / "existing.ini";
  writeRaw(existing, "[s]\nk=1\n");
  IniFile ini = IniFile::load(dir.file("existing.ini"));
  EXPECT_FALSE(ini.undoSave());  // nothing saved yet
  ASSERT_TRUE(ini.set(u"s", u"k", u"2"));
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(readRaw(existing), "[s]\nk=2\n");
  ASSERT_TRUE(ini.undoSave());
  EXPECT_EQ(readRaw(existing), "[s]\nk=1\n");
  EXPECT_TRUE(ini.hasChanges());
  // One save can be undone once; a second call has nothing left to put back and reports false.
  EXPECT_FALSE(ini.undoSave());
  ASSERT_TRUE(ini.save());  // the changes are still there
  EXPECT_EQ(readRaw(existing), "[s]\nk=2\n");

  IniFile created = IniFile::load(dir.file("created.ini"));
  ASSERT_TRUE(created.set(u"s", u"k", u"1"));
  ASSERT_TRUE(created.save());
  // A successful save turns a Missing document into a File one, and undoing it must reverse that
  // along with deleting the file.
  EXPECT_EQ(created.source(), IniFile::Source::File);
  ASSERT_TRUE(created.undoSave());
  EXPECT_FALSE(fs::exists(dir.path() / "created.ini"));
  EXPECT_EQ(created.source(), IniFile::Source::Missing);
}

}  // namespace
}  // namespace pendrok
