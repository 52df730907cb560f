// The dex reader: the classes a dex file defines, its string table and the
// strings its code loads, from dex files written byte by byte here and from
// the fixture clients' own; a damaged file is refused with a reason, never
// read beyond its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/workspace/ZipFixture.h"
#include "package/DexCode.h"
#include "package/DexFile.h"
#include "package/ZipArchive.h"

namespace pendrok {
namespace {

// A dex file with the strings (as modified UTF-8 bytes, with their UTF-16
// lengths), one type per string index in `types`, and one class definition
// per type index in `classes`. Where each table lies is returned too, for the
// cases that spoil one.
struct BuiltDex {
  // The whole file image; the offsets below index into it, so they hold only while nothing before
  // them is inserted or removed.
  std::string bytes;
  std::size_t stringIds = 0, typeIds = 0, classDefs = 0;
  // Where each string's length prefix starts, by string index; its text begins after the prefix.
  std::vector<std::size_t> stringData;
};

struct DexString {
  std::string mutf8;
  // Written as given and not checked against mutf8, so the caller counts UTF-16 units: U+1F600
  // counts as 2.
  std::uint32_t utf16Length;
};

// Lays out header, string ids, type ids, class definitions and string data in that order. String
// id slots are reserved first and filled once each text's position is known. For sampleDex, with 6
// strings, 5 types and 3 classes, the tables start at 112, 136 and 156 and the string data at 252.
// Indices are not checked, so a wrong one goes into the file as it is.
BuiltDex buildDex(const std::vector<DexString>& strings, const std::vector<std::uint32_t>& types,
                  const std::vector<std::uint32_t>& classes, const char* version = "035") {
  BuiltDex dex;
  std::string& b = dex.bytes;
  // Header fields not set below stay zero, the checksum and signature among them.
  b.assign(0x70, '\0');
  // The magic fills exactly 8 bytes, so version must have three characters or all that follows
  // shifts. The closing zero is a separate std::string because appending the literal "\0" would
  // add nothing.
  b.replace(0, 8, std::string("dex\n") + version + std::string(1, '\0'));
  dex.stringIds = b.size();
  b.append(4 * strings.size(), '\0');
  dex.typeIds = b.size();
  for (const std::uint32_t type : types) {
    b.append(4, '\0');
    test::put32(b, b.size() - 4, type);
  }
  dex.classDefs = b.size();
  for (const std::uint32_t cls : classes) {
    const std::size_t at = b.size();
    b.append(32, '\0');
    test::put32(b, at, cls);
    test::put32(b, at + 8, 0xffffffff);  // no superclass
  }
  for (std::size_t i = 0; i < strings.size(); ++i) {
    // Taken before the prefix is appended, because a string id points at the prefix, not at the
    // text.
    test::put32(b, dex.stringIds + 4 * i, static_cast<std::uint32_t>(b.size()));
    dex.stringData.push_back(b.size());
    std::uint32_t length = strings[i].utf16Length;
    // ULEB128: seven bits a byte, lowest first, with 0x80 set while more follow. A length of 200
    // becomes C8 01; a length of 0 still needs one byte, hence do-while.
    do {
      const unsigned char low = length & 0x7f;
      length >>= 7;
      b.push_back(static_cast<char>(low | (length ? 0x80 : 0)));
    } while (length);
    b += strings[i].mutf8;
    b.push_back('\0');
  }
  // The file size is final only here, after the last append.
  test::put32(b, 32, static_cast<std::uint32_t>(b.size()));
  test::put32(b, 36, 0x70);
  test::put32(b, 40, 0x12345678);
  test::put32(b, 56, static_cast<std::uint32_t>(strings.size()));
  // A table without entries gets offset 0, as the format requires, rather than the place where it
  // would have started.
  test::put32(b, 60, strings.empty() ? 0 : static_cast<std::uint32_t>(dex.stringIds));
  test::put32(b, 64, static_cast<std::uint32_t>(types.size()));
  test::put32(b, 68, types.empty() ? 0 : static_cast<std::uint32_t>(dex.typeIds));
  test::put32(b, 96, static_cast<std::uint32_t>(classes.size()));
  test::put32(b, 100, classes.empty() ? 0 : static_cast<std::uint32_t>(dex.classDefs));
  return dex;
}

// "Lcom/例/Main;" with 例 (U+4F8B) in three bytes, a NUL as C0 80, and U+1F600
// as its two surrogates in three bytes each.
const std::string kChineseClass = "Lcom/\xe4\xbe\x8b/Main;";
const std::string kNulAndEmoji = "a\xc0\x80\xed\xa0\xbd\xed\xb8\x80";

BuiltDex sampleDex() {
  // Types skip string 4, so type 4 names string 5, the array "[I". The classes are given by type
  // index, with Main (2) ahead of Main$Inner (1). Every length is below 128, so each prefix is one
  // byte, which the offset checks and the spoiling cases rely on.
  return buildDex({{"I", 1}, {"Lcom/example/Main$Inner;", 24}, {"Lcom/example/Main;", 18}, {kChineseClass, 12},
                   {kNulAndEmoji, 4}, {"[I", 2}},
                  {0, 1, 2, 3, 5}, {2, 1, 3});
}

TEST(DexFileTest, ReadsTheDefinedClassesAndTheStringTable) {
  const BuiltDex built = sampleDex();
  Text why;
  const std::optional<DexFile> dex = DexFile::parse(built.bytes, why);
  ASSERT_TRUE(dex) << test::utf8(why);
  // The descriptors lose their L and semicolon and slashes become dots, while the $ of the inner
  // class stays.
  EXPECT_EQ(dex->definedClasses(),
            (std::vector<std::string>{"com.example.Main", "com.example.Main$Inner", "com.\xe4\xbe\x8b.Main"}));
  ASSERT_EQ(dex->stringCount(), 6u);
  // C0 80 gives one zero unit, ED A0 BD gives D83D and ED B8 80 gives DE00.
  EXPECT_EQ(dex->string(4), (Text{u'a', u'\0', 0xd83d, 0xde00}));
  EXPECT_EQ(dex->utf8String(3), "Lcom/\xe4\xbe\x8b/Main;");
  EXPECT_EQ(dex->stringBytes(4), kNulAndEmoji);
  const DexStringLocation& location = dex->stringLocation(4);
  EXPECT_EQ(location.dataOffset, built.stringData[4]);
  EXPECT_EQ(location.bytesOffset, built.stringData[4] + 1);
  // Nine bytes against four UTF-16 units; the zero byte that ends the string is not counted.
  EXPECT_EQ(location.byteLength, kNulAndEmoji.size());
  EXPECT_EQ(location.utf16Length, 4u);
  EXPECT_EQ(dex->typeCount(), 5u);
  EXPECT_EQ(dex->version(), "035");
}

TEST(DexFileTest, ModifiedUtf8IsDecodedAndWrongSequencesAreRefused) {
  EXPECT_EQ(decodeModifiedUtf8("\xe4\xbe\x8b"), Text(u"例"));
  EXPECT_EQ(decodeModifiedUtf8("\xc0\x80"), Text(1, u'\0'));
  // In turn: a raw zero byte, a three-byte sequence cut short, a continuation byte without a lead,
  // the four-byte form that modified UTF-8 does not have, and a lead followed by a plain letter.
  // The first needs its explicit length, or the string would stop at the zero.
  for (const std::string& wrong : {std::string("a\0b", 3), std::string("\xe4\xbe"), std::string("\x80"),
                                  std::string("\xf0\x9f\x98\x80"), std::string("\xc3\x41")}) {
    EXPECT_FALSE(decodeModifiedUtf8(wrong)) << testing::PrintToString(wrong);
  }
}

// Each case spoils one field of a good file; every one must be refused with
// its reason, not read past the end or taken as it is.
TEST(DexFileTest, ADamagedFileIsRefusedWithTheReason) {
  struct Case {
    const char* what;
    std::function<void(BuiltDex&)> spoil;
    // Only a part of the expected reason, looked for anywhere in the text.
    const char16_t* reason;
  };
  // Offsets follow from sampleDex. Class definitions placed 8 bytes before the end cannot hold 3
  // entries of 32 bytes. Length 17 contradicts the 18 units of string 2. In string 3, offset 6
  // passes the prefix and "Lcom/" to reach E4, leaving BE without its lead. String 6 and type 5
  // are each one past the last index, and type 4 is the array "[I".
  const Case cases[] = {
      {"not a dex", [](BuiltDex& d) { d.bytes[0] = 'x'; }, u"不是 dex 文件"},
      {"cut inside the header", [](BuiltDex& d) { d.bytes.resize(0x40); }, u"不是 dex 文件"},
      {"version 041", [](BuiltDex& d) { d.bytes.replace(4, 3, "041"); }, u"版本 041 不支持"},
      {"big-endian", [](BuiltDex& d) { test::put32(d.bytes, 40, 0x78563412); }, u"字节序"},
      {"file size not the file's", [](BuiltDex& d) { test::put32(d.bytes, 32, 0x1000); }, u"文件头的大小"},
      {"string ids beyond the end", [](BuiltDex& d) { test::put32(d.bytes, 56, 0x10000000); }, u"表格超出文件"},
      {"class defs beyond the end",
       [](BuiltDex& d) { test::put32(d.bytes, 100, static_cast<std::uint32_t>(d.bytes.size() - 8)); }, u"表格超出文件"},
      {"class defs inside the header", [](BuiltDex& d) { test::put32(d.bytes, 100, 8); }, u"表格超出文件"},
      {"string data beyond the end",
       [](BuiltDex& d) { test::put32(d.bytes, d.stringIds + 8, static_cast<std::uint32_t>(d.bytes.size())); },
       u"第 2 个字符串超出文件"},
      {"string without its zero byte",
       [](BuiltDex& d) {
         // The last byte is the zero that ends string 5. Replacing it keeps the file's size, so
         // the size in the header still matches and the string itself is what fails.
         d.bytes.pop_back();
         d.bytes.push_back('x');
       },
       u"第 5 个字符串超出文件"},
      {"a string's length not its text's", [](BuiltDex& d) { d.bytes[d.stringData[2]] = 17; },
       u"第 2 个字符串不是有效的 MUTF-8"},
      {"a broken sequence", [](BuiltDex& d) { d.bytes[d.stringData[3] + 6] = 'x'; },
       u"第 3 个字符串不是有效的 MUTF-8"},
      {"type naming no string", [](BuiltDex& d) { test::put32(d.bytes, d.typeIds + 4, 6); }, u"第 1 个类型指向不存在的字符串"},
      {"class naming no type", [](BuiltDex& d) { test::put32(d.bytes, d.classDefs + 32, 5); },
       u"第 1 个类定义指向不存在的类型"},
      {"class of an array type", [](BuiltDex& d) { test::put32(d.bytes, d.classDefs, 4); }, u"第 0 个类定义不是类的类型"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so one case's damage does not reach the next.
    BuiltDex built = sampleDex();
    c.spoil(built);
    Text why;
    EXPECT_FALSE(DexFile::parse(built.bytes, why));
    EXPECT_NE(why.find(c.reason), Text::npos) << test::utf8(why);
  }
}

TEST(DexFileTest, TheSampleClientsDexDefinesItsClasses) {
  ZipOutcome problem;
  const std::optional<ZipArchive> archive = ZipArchive::open(test::u(PENDROK_SAMPLE_CLIENT_APK), problem);
  ASSERT_TRUE(archive) << test::utf8(describeZipOutcome(problem));
  std::optional<Bytes> bytes;
  // Only the exact name counts; without such an entry bytes stays empty and the assertion below
  // stops the test.
  for (const ZipEntry& entry : archive->entries()) {
    if (entry.name == "classes.dex") bytes = archive->content(entry);
  }
  ASSERT_TRUE(bytes);
  Text why;
  const std::optional<DexFile> dex = DexFile::parse(*bytes, why);
  ASSERT_TRUE(dex) << test::utf8(why);
  // Held in one vector so that begin and end in the search belong to the same container.
  const std::vector<std::string> classes = dex->definedClasses();
  for (const char* name : {"com.sample.longcheng.MainActivity", "com.nd.commplatform.constant.Constant",
                           "com.lh.cn.NdlhAPICreator"}) {
    EXPECT_NE(std::find(classes.begin(), classes.end(), name), classes.end()) << name;
  }
  bool holdsDomain = false;
  // The |= does not short-circuit, so every string is decoded even after a match; the match is on
  // the whole string.
  for (std::size_t i = 0; i < dex->stringCount(); ++i) holdsDomain |= dex->string(i) == u"sdk.sample-game.cn";
  EXPECT_TRUE(holdsDomain);
}

// The sample dex with one method of code for its first class: the 16-bit
// units `insns` after a code item's header, and the class's data naming it.
// Where the code's units begin is returned in `insnsAt`.
BuiltDex dexWithCode(const std::vector<std::uint16_t>& insns, std::size_t* insnsAt = nullptr) {
  BuiltDex built = sampleDex();
  std::string& b = built.bytes;
  while (b.size() % 4 != 0) b.push_back('\0');
  const std::size_t code = b.size();
  b.append(16, '\0');
  test::put32(b, code + 12, static_cast<std::uint32_t>(insns.size()));
  if (insnsAt) *insnsAt = b.size();
  for (const std::uint16_t unit : insns) {
    b.push_back(static_cast<char>(unit & 0xff));
    b.push_back(static_cast<char>(unit >> 8));
  }
  // No fields, one direct method: index 0, public static, its code (ULEB128).
  const std::size_t data = b.size();
  b += std::string("\0\0\x01\0", 4);
  b.push_back('\0');
  b.push_back('\x09');
  for (std::uint32_t offset = static_cast<std::uint32_t>(code);;) {
    const unsigned char low = offset & 0x7f;
    offset >>= 7;
    b.push_back(static_cast<char>(low | (offset ? 0x80 : 0)));
    if (!offset) break;
  }
  test::put32(b, built.classDefs + 24, static_cast<std::uint32_t>(data));
  test::put32(b, 32, static_cast<std::uint32_t>(b.size()));
  return built;
}

// const-string v0, #1; the instructions of every width between, with units
// that would read as const-string if a walk lost its step; a packed switch's,
// a sparse switch's and an array's data; const-string/jumbo v1, #5.
const std::vector<std::uint16_t> kCode = {
    0x001a, 0x0001,                          // const-string v0, string@1
    0x0018, 0x001a, 0x0003, 0x0000, 0x0000,  // const-wide v0, 0x31a0000 (5 units)
    0x0014, 0x001a, 0x0004,                  // const v0, 0x4001a
    0x00fa, 0x001a, 0x0002, 0x0000,          // invoke-polymorphic (4 units)
    0x002b, 0x0008, 0x0000,                  // packed-switch v0, +8
    0x1a01,                                  // move v10, v1 (1 unit)
    0x000e,                                  // return-void
    0x0000,                                  // nop
    0x0100, 0x0001, 0x0000, 0x0000, 0x001a, 0x0003,  // packed-switch data: 1 target
    0x0200, 0x0001, 0x001a, 0x0003, 0x001a, 0x0003,  // sparse-switch data: 1 key, 1 target
    0x0300, 0x0001, 0x0003, 0x0000, 0x001a, 0x031a,  // array data: 3 one-byte elements
    0x011b, 0x0005, 0x0000,                  // const-string/jumbo v1, string@5
    0x000e,                                  // return-void
};

TEST(DexCodeTest, TheStringsTheCodeLoadsAreFoundAndNoOthers) {
  const BuiltDex built = dexWithCode(kCode);
  Text why;
  const std::optional<DexFile> dex = DexFile::parse(built.bytes, why);
  ASSERT_TRUE(dex) << test::utf8(why);
  EXPECT_EQ(loadedStringIndexes(*dex, why), (std::vector<std::uint32_t>{1, 5})) << test::utf8(why);
  EXPECT_EQ(loadedStrings(*dex, why), (std::vector<Text>{u"Lcom/example/Main$Inner;", u"[I"}));
  // Without code nothing is loaded.
  const std::optional<DexFile> bare = DexFile::parse(sampleDex().bytes, why);
  ASSERT_TRUE(bare);
  EXPECT_EQ(loadedStringIndexes(*bare, why), std::vector<std::uint32_t>{});
}

TEST(DexCodeTest, DamagedCodeIsRefusedWithTheReason) {
  struct Case {
    const char* what;
    std::function<void(std::string&, std::size_t insns)> spoil;
    const char16_t* reason;
  };
  const Case cases[] = {
      {"code longer than the file", [](std::string& b, std::size_t at) { test::put32(b, at - 4, 0x10000000); },
       u"方法的代码超出文件"},
      {"an instruction past the code's end",
       [](std::string& b, std::size_t at) { test::put32(b, at - 4, 1); }, u"指令超出方法的代码"},
      {"a payload longer than the code",
       [](std::string& b, std::size_t at) { b[at + 2 * 21] = '\x40'; }, u"指令超出方法的代码"},
      {"a string beyond the table", [](std::string& b, std::size_t at) { b[at + 2] = 6; },
       u"const-string 指向不存在的字符串"},
      {"an unknown payload", [](std::string& b, std::size_t at) { b[at + 2 * 19 + 1] = 5; }, u"无法识别的数据块"},
      {"class data beyond the file",
       [](std::string& b, std::size_t) { test::put32(b, 0x70 + 4 * 6 + 4 * 5 + 24, static_cast<std::uint32_t>(b.size())); },
       u"类数据超出文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t insns = 0;
    BuiltDex built = dexWithCode(kCode, &insns);
    c.spoil(built.bytes, insns);
    Text why;
    const std::optional<DexFile> dex = DexFile::parse(built.bytes, why);
    ASSERT_TRUE(dex) << test::utf8(why);
    EXPECT_FALSE(loadedStringIndexes(*dex, why));
    EXPECT_NE(why.find(c.reason), Text::npos) << test::utf8(why);
  }
}

// What apktool's assembler wrote for the TV client: the strings each dex
// file's code loads, a static field's initial value and the class names
// aside.
TEST(DexCodeTest, TheTvClientsCodeLoadsItsAuthorities) {
  ZipOutcome problem;
  const std::optional<ZipArchive> archive = ZipArchive::open(test::u(PENDROK_AUTHORITY_CLIENT_APK), problem);
  ASSERT_TRUE(archive) << test::utf8(describeZipOutcome(problem));
  std::map<std::string, std::vector<Text>> loaded;
  for (const ZipEntry& entry : archive->entries()) {
    if (!entry.name.ends_with(".dex")) continue;
    std::optional<Bytes> bytes = archive->content(entry);
    ASSERT_TRUE(bytes);
    Text why;
    const std::optional<DexFile> dex = DexFile::parse(std::move(*bytes), why);
    ASSERT_TRUE(dex) << test::utf8(why);
    const std::optional<std::vector<Text>> strings = loadedStrings(*dex, why);
    ASSERT_TRUE(strings) << test::utf8(why);
    loaded[entry.name] = *strings;
  }
  EXPECT_EQ(loaded["classes.dex"], (std::vector<Text>{u"com.example.tvguide", u"com.example.tvguide.SearchActivity",
                                                       u"content://com.example.tvguide/channels"}));
  EXPECT_EQ(loaded["classes2.dex"], (std::vector<Text>{u"channel", u"com.example.tvguide.search",
                                                        u"com.example.tvguide.search.backup", u"none", u"programme"}));
}

}  // namespace
}  // namespace pendrok
