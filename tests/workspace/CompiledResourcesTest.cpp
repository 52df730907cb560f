// The readers and writers of compiled resources: string pools, compiled XML
// (the binary manifest, res/ XML files) and the resource table, on the
// packages the build makes from the sample clients, on real packages fetched
// at test time, and on hand-laid and damaged chunks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "package/BinaryXml.h"
#include "package/PackageCopy.h"
#include "package/ResChunk.h"
#include "package/ResStringPool.h"
#include "package/ResourceTable.h"
#include "package/ZipArchive.h"
#include "signing/PackageSigner.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;
using res::append16;
using res::append32;
using res::read16;
using res::read32;
using res::write32;

// An entry's content from a package; fails the test when it is missing.
Bytes entryOf(const std::string& apk, std::string_view name) {
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(test::u(apk), why);
  // EXPECT and not ASSERT, because the fatal macros need a function returning void. The caller
  // goes on with empty bytes, which the parsers refuse, so the test fails instead of reading an
  // absent archive.
  EXPECT_TRUE(archive) << apk;
  if (!archive) return {};
  for (const ZipEntry& entry : archive->entries()) {
    if (entry.name == name) return archive->content(entry).value_or(Bytes());
  }
  ADD_FAILURE() << apk << " has no " << name;
  return {};
}

struct Package {
  std::string label;
  std::string apk;
};

// googletest finds this by argument lookup and prints the label in its messages; without it a
// parameter would appear as a dump of raw bytes.
void PrintTo(const Package& package, std::ostream* out) { *out << package.label; }

std::vector<Package> fixturePackages() {
  return {{"sample", PENDROK_SAMPLE_CLIENT_APK},       {"sample-aapt1", PENDROK_AAPT1_CLIENT_APK},
          {"adaptive", PENDROK_ADAPTIVE_CLIENT_APK},   {"native", PENDROK_NATIVE_CLIENT_APK},
          {"identity", PENDROK_IDENTITY_CLIENT_APK},   {"binary", PENDROK_BINARY_CLIENT_APK}};
}

// The real packages fetch_real_packages.py laid out, when the registry could
// be reached.
std::vector<Package> realPackages() {
  std::vector<Package> out;
  // When the list does not exist the stream is in a failed state at once, getline returns false
  // and the result is empty, which the round-trip test takes as its sign to skip.
  std::ifstream list(fs::path(PENDROK_REAL_PACKAGES_DIR) / "packages.txt");
  std::string line;
  while (std::getline(list, line)) {
    // Each line holds a label, a tab and a path. It is split at the first tab, and a line without
    // one is passed over.
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) out.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return out;
}

// Every compiled resource of a package: the manifest, the table and the
// compiled XML files under res/.
std::map<std::string, Bytes> compiledResources(const std::string& apk) {
  std::map<std::string, Bytes> out;
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(test::u(apk), why);
  // An archive that cannot be opened gives an empty map; expectEveryChunkKept reports it, since it
  // demands both the manifest and the table.
  if (!archive) return out;
  for (const ZipEntry& entry : archive->entries()) {
    const bool xml = entry.name.ends_with(".xml") && (entry.name.starts_with("res/") || entry.name == "AndroidManifest.xml");
    if (!xml && entry.name != "resources.arsc") continue;
    Bytes content = archive->content(entry).value_or(Bytes());
    // The size is tested first because read16 needs two bytes. An entry whose content could not be
    // read is empty and is dropped here as well, unless it is the table.
    if (xml && (content.size() < 2 || read16(content.data()) != res::kXmlType)) continue;  // a raw XML file
    out.emplace(entry.name, std::move(content));
  }
  return out;
}

// Reads each compiled file and writes it back without an edit, which must give the same bytes. The
// string pool is then also laid out anew with serialize and compared with write, so the layout
// code is tested on pools it did not make. The comparisons use EXPECT_TRUE so that a mismatch does
// not print whole files.
void expectEveryChunkKept(const Package& package) {
  const std::map<std::string, Bytes> files = compiledResources(package.apk);
  ASSERT_TRUE(files.count("AndroidManifest.xml") && files.count("resources.arsc")) << package.label;
  for (const auto& [name, bytes] : files) {
    std::string why;
    if (name == "resources.arsc") {
      const std::optional<ResourceTable> table = ResourceTable::parse(bytes, why);
      ASSERT_TRUE(table) << package.label << " " << name << ": " << why;
      EXPECT_TRUE(table->write() == bytes) << package.label << " " << name;
      // The pool laid out afresh is the packer's own layout.
      EXPECT_TRUE(table->globalStrings().serialize() == table->globalStrings().write()) << package.label << " " << name;
    } else {
      const std::optional<BinaryXml> xml = BinaryXml::parse(bytes, why);
      ASSERT_TRUE(xml) << package.label << " " << name << ": " << why;
      EXPECT_TRUE(xml->write() == bytes) << package.label << " " << name;
      EXPECT_TRUE(xml->strings().serialize() == xml->strings().write()) << package.label << " " << name;
    }
  }
}

class FixtureRoundTripTest : public ::testing::TestWithParam<Package> {};

TEST_P(FixtureRoundTripTest, EveryChunkIsWrittenBackByteForByte) { expectEveryChunkKept(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Clients, FixtureRoundTripTest, ::testing::ValuesIn(fixturePackages()),
                         [](const auto& info) {
                           std::string name = info.param.label;
                           // googletest accepts only letters, digits and underscores in test
                           // names, so "sample-aapt1" becomes "sample_aapt1". The cast is needed
                           // because isalnum is undefined for negative char values.
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(RealPackagesRoundTripTest, EveryChunkIsWrittenBackByteForByte) {
  const std::vector<Package> packages = realPackages();
  if (packages.empty()) GTEST_SKIP() << "no real packages: the npm registry could not be reached (fetch_real_packages.py)";
  for (const Package& package : packages) expectEveryChunkKept(package);
}

// ---- string pools -------------------------------------------------------

// A pool laid out by hand, as the packers lay them out, so that the reader
// is checked against the format and not against its own writer.
Bytes handLaidPool(bool utf8, const std::vector<Text>& strings, const std::vector<std::vector<ResStringSpan>>& styles,
                   std::uint32_t flags = 0) {
  Bytes data;
  std::vector<std::uint32_t> offsets;
  for (const Text& text : strings) {
    offsets.push_back(static_cast<std::uint32_t>(data.size()));
    if (utf8) {
      const std::string bytes = test::utf8(text);
      // A UTF-8 string is preceded by two lengths, first in UTF-16 units and then in bytes: 龙城霸业
      // has 4 and 12. A length above 0x7f takes two bytes, the first with its top bit set; 300, or
      // 0x12c, would be written as 0x81 0x2c.
      for (std::size_t length : {text.size(), bytes.size()}) {
        if (length > 0x7f) data.push_back(static_cast<char>(0x80 | (length >> 8)));
        data.push_back(static_cast<char>(length & 0xff));
      }
      data += bytes;
      data.push_back('\0');
    } else {
      // Above 0x7fff the length takes two units: the high part marked with 0x8000, then the low 16
      // bits. For 0x9000 characters that is 0x8000 followed by 0x9000.
      if (text.size() > 0x7fff) append16(data, static_cast<std::uint16_t>(0x8000 | (text.size() >> 16)));
      append16(data, static_cast<std::uint16_t>(text.size() & 0xffff));
      for (char16_t unit : text) append16(data, unit);
      append16(data, 0);
    }
  }
  while (data.size() % 4) data.push_back('\0');
  // Each style is a run of 12-byte spans closed by 0xffffffff. A style without spans is therefore
  // just that end mark, which keeps the later styles at their own index.
  Bytes styleData;
  std::vector<std::uint32_t> styleOffsets;
  for (const auto& spans : styles) {
    styleOffsets.push_back(static_cast<std::uint32_t>(styleData.size()));
    for (const ResStringSpan& span : spans) {
      append32(styleData, span.name);
      append32(styleData, span.firstChar);
      append32(styleData, span.lastChar);
    }
    append32(styleData, 0xffffffff);
  }
  // The style data as a whole ends with two further end marks, written once and only when there
  // are styles.
  if (!styles.empty()) {
    append32(styleData, 0xffffffff);
    append32(styleData, 0xffffffff);
  }
  // Offsets count from the start of the chunk: 28 header bytes, then 4 bytes for each string and
  // each style. Four strings and three styles put the first string at 28 + 4 * 7 = 56.
  const std::uint32_t stringsStart = static_cast<std::uint32_t>(28 + 4 * (offsets.size() + styleOffsets.size()));
  Bytes out;
  append16(out, res::kStringPoolType);
  append16(out, 28);
  append32(out, static_cast<std::uint32_t>(stringsStart + data.size() + styleData.size()));
  append32(out, static_cast<std::uint32_t>(strings.size()));
  append32(out, static_cast<std::uint32_t>(styles.size()));
  append32(out, flags | (utf8 ? ResStringPool::kUtf8Flag : 0));
  append32(out, stringsStart);
  // Zero stands for no style data. Otherwise the styles follow the padded strings, so the padding
  // must already be part of data when this is computed.
  append32(out, styles.empty() ? 0 : static_cast<std::uint32_t>(stringsStart + data.size()));
  for (std::uint32_t offset : offsets) append32(out, offset);
  for (std::uint32_t offset : styleOffsets) append32(out, offset);
  return out + data + styleData;
}

std::vector<Text> stringsOf(const ResStringPool& pool) {
  std::vector<Text> out;
  for (std::uint32_t i = 0; i < pool.size(); ++i) out.push_back(*pool.string(i));
  return out;
}

// The parameter chooses the encoding, true for UTF-8 and false for UTF-16, so each test below runs
// on both layouts.
class StringPoolTest : public ::testing::TestWithParam<bool> {};

// Names operators type, with what a markup language would take for its own,
// and texts long enough for the two-part lengths.
TEST_P(StringPoolTest, EditedStringsAndStylesSurviveTheRewrite) {
  const bool utf8 = GetParam();
  const std::vector<Text> strings = {u"龙城霸业", u"b", u"Game", u"i"};
  // A style belongs to the string with the same index, and each span is a tag name's string index
  // with a first and a last character. String 0 is marked with string 1, "b", over characters 0 to
  // 1; string 1 has an empty style; string 3 has none.
  const std::vector<std::vector<ResStringSpan>> styles = {{{1, 0, 1}}, {}, {{3, 1, 3}, {1, 0, 0}}};
  const Bytes chunk = handLaidPool(utf8, strings, styles);
  std::string why;
  std::optional<ResStringPool> pool = ResStringPool::parse(chunk, why);
  ASSERT_TRUE(pool) << why;
  EXPECT_EQ(stringsOf(*pool), strings);
  EXPECT_EQ(pool->isUtf8(), utf8);
  EXPECT_TRUE(pool->write() == chunk);
  EXPECT_TRUE(pool->serialize() == chunk);

  // 300 characters of three bytes each are 900 bytes in UTF-8, so both the character count and the
  // byte count need the two-byte form.
  const Text longName(300, u'长');
  const std::vector<Text> names = {u"Tom's Game", u"A & B <1>", u"@home", u"?quest", u"Say \"hi\"", u"100% 龙\\城",
                                   u"\U0001F409 dragon", longName};
  for (const Text& name : names) {
    // Each name is tried on a fresh copy, so the edits do not pile up and the new string lands at
    // index 4 each time.
    ResStringPool edited = *pool;
    // String 2 carries two spans, so this also shows that replacing a styled string's text leaves
    // its spans as they were.
    ASSERT_TRUE(edited.setString(2, name));
    const std::uint32_t added = edited.add(name + u"!");
    const std::optional<ResStringPool> again = ResStringPool::parse(edited.write(), why);
    ASSERT_TRUE(again) << why;
    std::vector<Text> expected = strings;
    expected[2] = name;
    expected.push_back(name + u"!");
    EXPECT_EQ(stringsOf(*again), expected) << test::utf8(name);
    EXPECT_EQ(added, strings.size());
    ASSERT_EQ(again->styleCount(), styles.size());
    for (std::uint32_t i = 0; i < styles.size(); ++i) EXPECT_EQ(again->spans(i), styles[i]);
    // Index 4 lies beyond the three styles. spans must answer with an empty list there instead of
    // reading past the style offsets.
    EXPECT_TRUE(again->spans(added).empty());
  }
}

TEST_P(StringPoolTest, FindOrAddReusesOnlyUnstyledStrings) {
  // The single style belongs to string 0, so the first "Game" is styled and the one at index 2 is
  // plain.
  const Bytes chunk = handLaidPool(GetParam(), {u"Game", u"b", u"Game"}, {{{1, 0, 3}}});
  std::string why;
  std::optional<ResStringPool> pool = ResStringPool::parse(chunk, why);
  ASSERT_TRUE(pool) << why;
  // Reusing index 0 would bring its markup along with the text, so the search has to go on to the
  // plain copy.
  EXPECT_EQ(pool->findOrAdd(u"Game"), 2u);
  EXPECT_FALSE(pool->changed());
  EXPECT_EQ(pool->findOrAdd(u"New"), 3u);
  EXPECT_TRUE(pool->changed());
}

INSTANTIATE_TEST_SUITE_P(Encodings, StringPoolTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Utf8" : "Utf16"; });

TEST(StringPoolEdgeTest, LongUtf16StringsTakeTwoUnitLengths) {
  // 0x9000 is 36864, more than the 0x7fff one length unit can hold. The string after it shows in
  // the byte comparison whether the following offset is right too.
  const Text huge(0x9000, u'x');
  const Bytes chunk = handLaidPool(false, {huge, u"after"}, {});
  std::string why;
  std::optional<ResStringPool> pool = ResStringPool::parse(chunk, why);
  ASSERT_TRUE(pool) << why;
  EXPECT_EQ(pool->string(0), huge);
  EXPECT_TRUE(pool->serialize() == chunk);
}

TEST(StringPoolEdgeTest, AUtf8StringBeyondItsLengthFieldsIsRefusedAndThePoolKept) {
  std::string why;
  std::optional<ResStringPool> pool = ResStringPool::parse(handLaidPool(true, {u"Game"}, {}), why);
  ASSERT_TRUE(pool) << why;
  // The two-byte length form has 15 bits, so 0x7fff is the largest length and 0x8000 the first
  // that does not fit. The check has to come before the pool is touched, as the old text and the
  // unchanged mark show.
  EXPECT_FALSE(pool->setString(0, Text(0x8000, u'x')));
  EXPECT_EQ(pool->string(0), u"Game");
  EXPECT_FALSE(pool->changed());
}

TEST(StringPoolEdgeTest, AddingToASortedPoolDropsTheSortedMark) {
  std::string why;
  std::optional<ResStringPool> pool =
      ResStringPool::parse(handLaidPool(true, {u"a", u"b"}, {}, ResStringPool::kSortedFlag), why);
  ASSERT_TRUE(pool) << why;
  // "0" sorts before "a" but is appended at the end. A reader that trusted the sorted mark and
  // searched by halving could then miss strings.
  pool->add(u"0");
  const std::optional<ResStringPool> again = ResStringPool::parse(pool->write(), why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(again->flags() & ResStringPool::kSortedFlag, 0u);
}

// ---- compiled XML ---------------------------------------------------------

struct AttributeText {
  std::size_t node;
  std::size_t attribute;
  std::optional<Text> value;
  bool operator==(const AttributeText&) const = default;
};

// Flattens the attributes of all nodes into one list that two documents can be compared by,
// position by position. Each entry joins the text, the name, the value type and the resource id
// with bars, so a change in one of these parts makes the entry differ. An attribute without a
// string value starts with an empty part.
std::vector<AttributeText> attributeTexts(const BinaryXml& xml) {
  std::vector<AttributeText> out;
  for (std::size_t n = 0; n < xml.nodes().size(); ++n) {
    const BinaryXmlNode& node = xml.nodes()[n];
    for (std::size_t a = 0; a < node.attributes.size(); ++a) {
      const BinaryXmlAttribute& attribute = node.attributes[a];
      out.push_back({n, a, xml.stringValue(attribute)});
      out.back().value = out.back().value.value_or(u"") + u"|" + xml.string(attribute.name) + u"|" +
                         decimalText(attribute.value.type) + u"|" + decimalText(xml.resourceId(attribute));
    }
  }
  return out;
}

// Returns the index of the first start element with this name at or after from, or nothing. Text
// and end nodes are passed over.
std::optional<std::size_t> elementNamed(const BinaryXml& xml, TextView name, std::size_t from = 0) {
  for (std::size_t n = from; n < xml.nodes().size(); ++n) {
    if (xml.nodes()[n].kind == BinaryXmlNode::Kind::StartElement && xml.string(xml.nodes()[n].name) == name) return n;
  }
  return std::nullopt;
}

TEST(BinaryXmlTest, ASetValueIsTheOnlyChangeAndTheResourceMapStillFitsTheNames) {
  const Bytes manifest = entryOf(PENDROK_BINARY_CLIENT_APK, "AndroidManifest.xml");
  std::string why;
  std::optional<BinaryXml> xml = BinaryXml::parse(manifest, why);
  ASSERT_TRUE(xml) << why;
  const std::vector<AttributeText> before = attributeTexts(*xml);
  // Id i in this map belongs to pool string i. New values must therefore go behind the existing
  // strings; one inserted in front would give attribute names the wrong ids.
  const std::vector<std::uint32_t> map = xml->resourceMap();

  const std::size_t root = *elementNamed(*xml, u"manifest");
  // The package attribute is looked up by name alone, whereas the activity's name attribute is
  // looked up by its Android resource id together with its name.
  const std::size_t package = *xml->findPlainAttribute(xml->nodes()[root], u"package");
  const std::size_t activity = *elementNamed(*xml, u"activity");
  const std::size_t name = *xml->findAndroidAttribute(xml->nodes()[activity], android_attr::kName, u"name");
  EXPECT_EQ(xml->stringValue(xml->nodes()[activity].attributes[name]), u".MainActivity");
  ASSERT_TRUE(xml->setStringValue(root, package, u"com.new.game"));
  ASSERT_TRUE(xml->setStringValue(activity, name, u"com.sample.longcheng.MainActivity"));

  const std::optional<BinaryXml> again = BinaryXml::parse(xml->write(), why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(again->resourceMap(), map);
  EXPECT_EQ(again->stringValue(again->nodes()[root].attributes[package]), u"com.new.game");
  EXPECT_EQ(again->stringValue(again->nodes()[activity].attributes[name]), u"com.sample.longcheng.MainActivity");
  const std::vector<AttributeText> after = attributeTexts(*again);
  ASSERT_EQ(after.size(), before.size());
  std::size_t changed = 0;
  // Each comparison adds 0 or 1, so the sum counts the attributes that differ: the package and the
  // activity name that were set, and no other.
  for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
  EXPECT_EQ(changed, 2u);
  // Every attribute name keeps its id: the names the map covers did not move.
  for (std::uint32_t i = 0; i < map.size(); ++i) EXPECT_EQ(again->string(i), xml->string(i));
}

TEST(BinaryXmlTest, AValueThePoolHoldsIsReusedAndOnlyTheNodeChanges) {
  const Bytes manifest = entryOf(PENDROK_SAMPLE_CLIENT_APK, "AndroidManifest.xml");
  std::string why;
  std::optional<BinaryXml> xml = BinaryXml::parse(manifest, why);
  ASSERT_TRUE(xml) << why;
  const std::size_t root = *elementNamed(*xml, u"manifest");
  const std::size_t package = *xml->findPlainAttribute(xml->nodes()[root], u"package");
  // This permission name is already in the manifest's pool, so the attribute can point to the
  // existing string. The file then keeps its size and differs only in the index.
  ASSERT_TRUE(xml->setStringValue(root, package, u"android.permission.INTERNET"));
  const Bytes written = xml->write();
  EXPECT_EQ(written.size(), manifest.size());
  EXPECT_FALSE(written == manifest);
}

TEST(BinaryXmlTest, TheWalkGivesEveryStartElementInOrderWithItsDepth) {
  std::string why;
  const std::optional<BinaryXml> xml = BinaryXml::parse(entryOf(PENDROK_BINARY_CLIENT_APK, "AndroidManifest.xml"), why);
  ASSERT_TRUE(xml) << why;
  std::vector<BinaryXmlElement> expected;
  int depth = 0;
  for (std::size_t n = 0; n < xml->nodes().size(); ++n) {
    const BinaryXmlNode& node = xml->nodes()[n];
    // Works the depth out separately from the code under test: a start element takes the current
    // depth and raises it, an end element lowers it again. The manifest gets 0, application 1 and
    // an activity inside it 2.
    if (node.kind == BinaryXmlNode::Kind::StartElement) expected.push_back({n, depth++, xml->string(node.name)});
    if (node.kind == BinaryXmlNode::Kind::EndElement) --depth;
  }
  const std::vector<BinaryXmlElement> walked = xml->startElements();
  ASSERT_EQ(walked.size(), expected.size());
  for (std::size_t i = 0; i < walked.size(); ++i) {
    EXPECT_EQ(walked[i].node, expected[i].node);
    EXPECT_EQ(walked[i].depth, expected[i].depth) << test::utf8(walked[i].name);
    EXPECT_EQ(walked[i].name, expected[i].name);
  }
  EXPECT_EQ(walked.front().name, u"manifest");
  EXPECT_EQ(xml->findElement(u"manifest", 0), walked.front().node);
  ASSERT_TRUE(xml->findElement(u"application", 1));
  EXPECT_EQ(xml->nodes()[*xml->findElement(u"application", 1)].depth, 1);
  // The depth has to match exactly; a search at 0 does not go down to the application element at
  // 1.
  EXPECT_FALSE(xml->findElement(u"application", 0));
  EXPECT_FALSE(xml->findElement(u"activity", 1));  // activities lie below <application>
}

// The signer's minSdkVersion: <uses-sdk>'s number, a number written as text,
// a preview's code name (the lowest), none.
TEST(PackageMinSdkTest, IsReadFromTheBinaryManifest) {
  test::TempDir work;
  // The binary client with its minSdkVersion made a string (nullopt: left).
  const auto planted = [&](const std::string& name, const std::optional<Text>& minSdk) {
    std::string why;
    std::optional<BinaryXml> xml = BinaryXml::parse(entryOf(PENDROK_BINARY_CLIENT_APK, "AndroidManifest.xml"), why);
    EXPECT_TRUE(xml) << why;
    // With nullopt the manifest is still parsed, written and packed, so that case tells an effect
    // of the rebuilding from an effect of the edit.
    if (minSdk) {
      const std::optional<std::size_t> usesSdk = xml->findElement(u"uses-sdk", 1);
      EXPECT_TRUE(usesSdk);
      const std::optional<std::size_t> index =
          xml->findAndroidAttribute(xml->nodes()[*usesSdk], android_attr::kMinSdkVersion, u"minSdkVersion");
      EXPECT_TRUE(index);
      EXPECT_TRUE(xml->setStringValue(*usesSdk, *index, *minSdk));
    }
    test::writeRaw(work.path() / (name + ".xml"), xml->write());
    PackageCopyPlan plan;
    plan.storedFiles.push_back({"AndroidManifest.xml", test::textPath(work.path() / (name + ".xml"))});
    const Text apk = test::textPath(work.path() / (name + ".apk"));
    EXPECT_TRUE(copyPackage(test::u(PENDROK_BINARY_CLIENT_APK), apk, plan).ok());
    return apk;
  };
  // A file that cannot be read as a package gives 1, the same as a code name.
  test::writeRaw(work.path() / "not-a-package.apk", "not a zip");
  const std::vector<std::pair<Text, int>> cases = {
      {test::u(PENDROK_IDENTITY_CLIENT_APK), 19},
      {planted("as-number", std::nullopt), 19},
      {planted("as-text", Text(u"21")), 21},
      {planted("preview", Text(u"Q")), 1},
      {test::textPath(work.path() / "not-a-package.apk"), 1},
  };
  for (const auto& [apk, minSdk] : cases) EXPECT_EQ(packageMinSdk(apk), minSdk) << test::utf8(apk);
}

// ---- the resource table ---------------------------------------------------

std::vector<std::pair<std::string, Text>> configStrings(const ResourceTable& table, std::uint32_t id) {
  std::vector<std::pair<std::string, Text>> out;
  // Pairs each configuration's qualifiers with its text, in the table's order; the default
  // configuration has empty qualifiers.
  for (const ConfigString& value : table.strings(id)) out.emplace_back(value.config->qualifiers(), value.text);
  return out;
}

TEST(ResourceTableTest, TheNameChangesInEveryConfigurationAndNothingElse) {
  const Bytes arsc = entryOf(PENDROK_BINARY_CLIENT_APK, "resources.arsc");
  std::string why;
  std::optional<ResourceTable> table = ResourceTable::parse(arsc, why);
  ASSERT_TRUE(table) << why;
  const std::uint32_t appName = *table->findId(u"string", u"app_name");
  const std::uint32_t share = *table->findId(u"string", u"share_title");
  const std::uint32_t welcome = *table->findId(u"string", u"welcome");
  const std::uint32_t styled = *table->findId(u"string", u"styled");
  const std::uint32_t titles = *table->findId(u"array", u"titles");
  // The default app_name and the default share_title have this same text, as do the titles array's
  // first item and this name. Changing the app name may therefore not overwrite a string they
  // share.
  const Text name = test::u("龙城霸业");
  using Configs = std::vector<std::pair<std::string, Text>>;
  EXPECT_EQ(configStrings(*table, appName),
            (Configs{{"", name}, {"en", u"Dragon City"}, {"zh-rCN", test::u("龙城霸业（简体）")}}));
  const ResourceName resourceName = *table->nameOf(appName);
  EXPECT_EQ(resourceName.type, u"string");
  EXPECT_EQ(resourceName.entry, u"app_name");

  // Every other value, to compare after the change.
  const Configs shareBefore = configStrings(*table, share), welcomeBefore = configStrings(*table, welcome);
  const std::vector<ResourceValue> titlesBefore = table->values(titles);
  // A styled value is held as an index into the global pool. The index, the text and the spans are
  // all compared afterwards, because a shifted pool would make the value point at another string.
  const std::uint32_t styledIndex = table->values(styled).at(0).value.data;
  const std::vector<ResStringSpan> styledSpans = table->globalStrings().spans(styledIndex);
  ASSERT_FALSE(styledSpans.empty());
  EXPECT_EQ(shareBefore, (Configs{{"", name}}));

  const Text newName = u"Tom's \"Game\" & <1> 100% 龙\\城";
  // The result counts the configurations changed: the default, en and zh-rCN make 3.
  EXPECT_EQ(table->setString(appName, newName), 3u);
  const std::optional<ResourceTable> again = ResourceTable::parse(table->write(), why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(configStrings(*again, appName), (Configs{{"", newName}, {"en", newName}, {"zh-rCN", newName}}));
  EXPECT_EQ(configStrings(*again, share), shareBefore);
  EXPECT_EQ(configStrings(*again, welcome), welcomeBefore);
  const std::vector<ResourceValue> titlesAfter = again->values(titles);
  ASSERT_EQ(titlesAfter.size(), titlesBefore.size());
  ASSERT_EQ(titlesAfter[0].items.size(), 2u);
  // The array item still reads the old name, so the new text went to a string of its own.
  EXPECT_EQ(again->globalStrings().string(titlesAfter[0].items[0].second.data), name);
  EXPECT_EQ(again->values(styled).at(0).value.data, styledIndex);
  EXPECT_EQ(again->globalStrings().string(styledIndex), table->globalStrings().string(styledIndex));
  EXPECT_EQ(again->globalStrings().spans(styledIndex), styledSpans);
}

// The counterpart to the shared case: here nothing else refers to the three strings, so their text
// is replaced where it stands and the pool does not grow.
TEST(ResourceTableTest, AStringOnlyTheNameUsesIsChangedInPlace) {
  const Bytes arsc = entryOf(PENDROK_IDENTITY_CLIENT_APK, "resources.arsc");
  std::string why;
  std::optional<ResourceTable> table = ResourceTable::parse(arsc, why);
  ASSERT_TRUE(table) << why;
  const std::uint32_t appName = *table->findId(u"string", u"app_name");
  using Configs = std::vector<std::pair<std::string, Text>>;
  EXPECT_EQ(configStrings(*table, appName),
            (Configs{{"", u"Unlock"}, {"fr", test::u("Déverrouiller")}, {"zh-rTW", test::u("解鎖")}}));
  const std::uint32_t poolSize = table->globalStrings().size();
  EXPECT_EQ(table->setString(appName, u"Open"), 3u);
  const std::optional<ResourceTable> again = ResourceTable::parse(table->write(), why);
  ASSERT_TRUE(again) << why;
  EXPECT_EQ(configStrings(*again, appName), (Configs{{"", u"Open"}, {"fr", u"Open"}, {"zh-rTW", u"Open"}}));
  // One string per configuration, the three now equal: none added.
  EXPECT_EQ(again->globalStrings().size(), poolSize);
}

TEST(ResourceTableTest, ThePackagesNameFollowsTheManifestsPackage) {
  std::string why;
  std::optional<ResourceTable> table = ResourceTable::parse(entryOf(PENDROK_SAMPLE_CLIENT_APK, "resources.arsc"), why);
  ASSERT_TRUE(table) << why;
  const std::uint32_t appName = *table->findId(u"string", u"app_name");
  // The first argument must be the package's present name; a table that belongs to another package
  // is left alone.
  EXPECT_FALSE(table->renamePackage(u"com.other", u"com.north.client"));
  // The name field in the table holds 128 UTF-16 units including the closing zero, so 127 is the
  // longest name and 128 is refused.
  EXPECT_FALSE(table->renamePackage(u"com.sample.longcheng", Text(128, u'x')));
  ASSERT_TRUE(table->renamePackage(u"com.sample.longcheng", u"com.north.client"));
  const std::optional<ResourceTable> again = ResourceTable::parse(table->write(), why);
  ASSERT_TRUE(again) << why;
  // The id found before the renaming still leads to the entry: the new name changes what the
  // package is called and not how its resources are numbered.
  EXPECT_EQ(again->nameOf(appName)->package, u"com.north.client");
  EXPECT_EQ(again->strings(appName).size(), 1u);
}

// One resource, given by its type and name, with the files expected for it. The paths are compared
// as a list, so the order of the configurations matters as well.
struct PictureCase {
  const char* label;
  const char* apk;
  const char16_t* type;
  const char16_t* name;
  std::vector<std::string> paths;
};

void PrintTo(const PictureCase& picture, std::ostream* out) { *out << picture.label; }

class PicturePathsTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PicturePathsTest, EveryConfigurationsFileIsNamed) {
  const PictureCase& picture = GetParam();
  std::string why;
  const std::optional<ResourceTable> table = ResourceTable::parse(entryOf(picture.apk, "resources.arsc"), why);
  ASSERT_TRUE(table) << why;
  const std::optional<std::uint32_t> id = table->findId(picture.type, picture.name);
  ASSERT_TRUE(id);
  EXPECT_EQ(table->filePaths(*id), picture.paths);
}

// Shared by two cases: app_icon in one client must lead to the same six files as ic_launcher in
// the other, although the files carry the name ic_launcher.
const std::vector<std::string> kDrawableIcons = {
    "res/drawable-ldpi-v4/ic_launcher.png",   "res/drawable-mdpi-v4/ic_launcher.png",
    "res/drawable-hdpi-v4/ic_launcher.png",   "res/drawable-xhdpi-v4/ic_launcher.png",
    "res/drawable-xxhdpi-v4/ic_launcher.png", "res/drawable-xxxhdpi-v4/ic_launcher.png"};

INSTANTIATE_TEST_SUITE_P(
    Clients, PicturePathsTest,
    ::testing::Values(
        PictureCase{"sample", PENDROK_SAMPLE_CLIENT_APK, u"drawable", u"ic_launcher", kDrawableIcons},
        PictureCase{"alias", PENDROK_BINARY_CLIENT_APK, u"drawable", u"app_icon", kDrawableIcons},
        PictureCase{"background", PENDROK_SAMPLE_CLIENT_APK, u"drawable", u"myloadingbg",
                    {"res/drawable-mdpi-v4/myloadingbg.png"}},
        PictureCase{"adaptive",
                    PENDROK_ADAPTIVE_CLIENT_APK,
                    u"mipmap",
                    u"ic_launcher",
                    {"res/mipmap-mdpi-v4/ic_launcher.webp", "res/mipmap-hdpi-v4/ic_launcher.webp",
                     "res/mipmap-xhdpi-v4/ic_launcher.webp", "res/mipmap-xxhdpi-v4/ic_launcher.webp",
                     "res/mipmap-xxxhdpi-v4/ic_launcher.webp", "res/mipmap-anydpi-v26/ic_launcher.xml"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PicturePathsTest, AnAdaptiveIconsLayersAreFoundThroughItsXml) {
  std::string why;
  const std::optional<ResourceTable> table =
      ResourceTable::parse(entryOf(PENDROK_ADAPTIVE_CLIENT_APK, "resources.arsc"), why);
  ASSERT_TRUE(table) << why;
  // This file describes the layers only by resource id, so it takes the table of the same package
  // to turn them into paths.
  const std::optional<BinaryXml> icon =
      BinaryXml::parse(entryOf(PENDROK_ADAPTIVE_CLIENT_APK, "res/mipmap-anydpi-v26/ic_launcher.xml"), why);
  ASSERT_TRUE(icon) << why;
  std::map<Text, std::vector<std::string>> layers;
  for (const BinaryXmlNode& node : icon->nodes()) {
    if (node.kind != BinaryXmlNode::Kind::StartElement) continue;
    // Elements without a drawable attribute, such as the enclosing one, are not layers and are
    // skipped.
    const std::optional<std::size_t> drawable = icon->findAndroidAttribute(node, android_attr::kDrawable, u"drawable");
    if (!drawable) continue;
    const BinaryXmlAttribute& attribute = node.attributes[*drawable];
    // The value's data is a resource id only when it is a reference. Any other type would pass an
    // unrelated number to filePaths.
    ASSERT_TRUE(attribute.value.isReference());
    layers[icon->string(node.name)] = table->filePaths(attribute.value.data);
  }
  EXPECT_EQ(layers[u"foreground"], std::vector<std::string>{"res/mipmap-xxxhdpi-v4/ic_launcher_foreground.png"});
  EXPECT_TRUE(layers[u"background"].empty());  // a colour, no file
  EXPECT_EQ(layers.size(), 2u);
}

// ---- damaged input ----------------------------------------------------------

// The offset of the first chunk of `type` below the chunk at `at` (depth first).
std::optional<std::size_t> findChunk(const Bytes& bytes, std::size_t at, std::uint16_t type) {
  // A chunk starts with a 16-bit type, a 16-bit header size at offset 2 and a 32-bit total size at
  // offset 4. The children lie between the end of the header and the end of the chunk.
  const std::size_t end = at + read32(bytes.data() + at + 4);
  std::size_t child = at + read16(bytes.data() + at + 2);
  // In a package chunk the field at 268, after the 8-byte chunk header, the 4-byte id and the
  // 256-byte name, gives the offset of the type name pool, and the search starts from there.
  if (read16(bytes.data() + at) == res::kTablePackageType) child = at + read32(bytes.data() + at + 268);
  while (child + 8 <= end) {
    if (read16(bytes.data() + child) == type) return child;
    // Only packages are entered, since the type and type-spec chunks lie inside them. The package
    // itself is tested against the wanted type first.
    if (read16(bytes.data() + child) == res::kTablePackageType) {
      if (std::optional<std::size_t> inner = findChunk(bytes, child, type)) return inner;
    }
    // Steps by the size the chunk states, so this works on intact bytes: a size of 0 would never
    // move on. The damage functions therefore search first and write afterwards.
    child += read32(bytes.data() + child + 4);
  }
  return std::nullopt;
}

// One way to spoil an intact file. table chooses both the entry that is read and the parser it
// goes to, and apply changes the bytes in place.
struct Damage {
  const char* what;
  bool table;
  std::function<void(Bytes&)> apply;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.what; }

class DamagedInputTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedInputTest, IsRefusedWithAReason) {
  const Damage& damage = GetParam();
  Bytes bytes = entryOf(PENDROK_BINARY_CLIENT_APK, damage.table ? "resources.arsc" : "AndroidManifest.xml");
  damage.apply(bytes);
  std::string why;
  if (damage.table) {
    EXPECT_FALSE(ResourceTable::parse(bytes, why));
  } else {
    EXPECT_FALSE(BinaryXml::parse(bytes, why));
  }
  // A refusal must come with a text, since that is what a caller can show.
  EXPECT_FALSE(why.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, DamagedInputTest,
    ::testing::Values(
        Damage{"XmlSizeBeyondTheFile", false, [](Bytes& b) { write32(b.data() + 4, static_cast<std::uint32_t>(b.size() + 4)); }},
        Damage{"XmlNotXml", false, [](Bytes& b) { b[0] = 0x02; }},
        Damage{"XmlPoolCountTooLarge", false, [](Bytes& b) { write32(b.data() + 8 + 8, 0x10000000); }},
        Damage{"XmlStringOffsetOutside", false,
               [](Bytes& b) { write32(b.data() + 8 + 28, 0x7ffffff0); }},
        Damage{"XmlAttributeCountTooLarge", false,
               [](Bytes& b) {
                 const std::size_t element = *findChunk(b, 0, res::kXmlStartElementType);
                 // After the 16-byte node header the attribute count lies 12 bytes in. 0x7fff
                 // attributes of 20 bytes would take 655340 bytes.
                 res::write16(b.data() + element + 16 + 12, 0x7fff);
               }},
        Damage{"XmlAttributeNameBeyondThePool", false,
               [](Bytes& b) {
                 const std::size_t element = *findChunk(b, 0, res::kXmlStartElementType);
                 // The 16-byte node header and the 20-byte element part come before the first
                 // attribute, whose name index follows its 4-byte namespace.
                 write32(b.data() + element + 16 + 20 + 4, 0x00ffffff);
               }},
        Damage{"XmlEndWithoutStart", false,
               [](Bytes& b) {
                 const std::size_t element = *findChunk(b, 0, res::kXmlStartElementType);
                 // The first start element is turned into an end element, so an element closes
                 // while none is open.
                 res::write16(b.data() + element, res::kXmlEndElementType);
               }},
        Damage{"XmlChunkHeaderTooSmall", false,
               [](Bytes& b) {
                 const std::size_t element = *findChunk(b, 0, res::kXmlStartElementType);
                 // A header size of 4 is less than the 8 bytes that type, header size and total
                 // size take by themselves.
                 res::write16(b.data() + element + 2, 4);
               }},
        Damage{"TableSizeBeyondTheFile", true, [](Bytes& b) { write32(b.data() + 4, static_cast<std::uint32_t>(b.size() + 4)); }},
        Damage{"TableEntriesStartOutside", true,
               [](Bytes& b) {
                 const std::size_t type = *findChunk(b, 0, res::kTableTypeType);
                 // The field at 16 says where the entries begin within the type chunk.
                 write32(b.data() + type + 16, 0x7ffffff0);
               }},
        Damage{"TableEntryOffsetOutside", true,
               [](Bytes& b) {
                 const std::size_t type = *findChunk(b, 0, res::kTableTypeType);
                 // The entry offsets follow the header directly, so the stated header size leads
                 // to the first one. 0xffffffff would mean an absent entry, which is allowed; this
                 // value claims an entry outside the chunk.
                 write32(b.data() + type + read16(b.data() + type + 2), 0x7ffffff0);
               }},
        Damage{"TableTypeIdWithoutName", true,
               [](Bytes& b) {
                 const std::size_t type = *findChunk(b, 0, res::kTableTypeType);
                 // The type id at offset 8 is a number into the package's type names, and 0xf0
                 // asks for the 240th.
                 b[type + 8] = static_cast<char>(0xf0);
               }},
        Damage{"TableConfigLargerThanTheHeader", true,
               [](Bytes& b) {
                 const std::size_t type = *findChunk(b, 0, res::kTableTypeType);
                 // The configuration starts at 20 with its own size. 0x1000 makes it 4096 bytes
                 // long, which the chunk header cannot contain.
                 write32(b.data() + type + 20, 0x1000);
               }},
        Damage{"TableTypeSpecCountTooLarge", true,
               [](Bytes& b) {
                 const std::size_t spec = *findChunk(b, 0, res::kTableTypeSpecType);
                 // The entry count of a type-spec chunk lies at 12, and each entry needs four
                 // bytes of flags after the header.
                 write32(b.data() + spec + 12, 0x10000000);
               }},
        Damage{"TableKeyPoolOutside", true,
               [](Bytes& b) {
                 const std::size_t package = *findChunk(b, 0, res::kTablePackageType);
                 // The field at 276 is the offset of the pool with the entry names, now far beyond
                 // the package chunk.
                 write32(b.data() + package + 276, 0x7ffffff0);
               }}),
    [](const auto& info) { return std::string(info.param.what); });

// Cut anywhere, neither file reads: every chunk states a size its bytes must
// reach.
TEST(DamagedInputTest, ATruncatedFileIsRefusedWhereverItIsCut) {
  for (const char* name : {"AndroidManifest.xml", "resources.arsc"}) {
    const Bytes whole = entryOf(PENDROK_BINARY_CLIENT_APK, name);
    // Wrapped in a string_view because comparing two char pointers would compare addresses and not
    // text.
    const bool table = std::string_view(name) == "resources.arsc";
    // Starts with the empty file and stops one byte short of the whole one, so a file that lacks
    // just its last byte must be refused as well.
    for (std::size_t size = 0; size < whole.size(); ++size) {
      const Bytes cut = whole.substr(0, size);
      std::string why;
      const bool read = table ? ResourceTable::parse(cut, why).has_value() : BinaryXml::parse(cut, why).has_value();
      // A fatal check, so that the first bad length ends the test instead of printing a message
      // for thousands of others.
      ASSERT_FALSE(read) << name << " cut at " << size;
      ASSERT_FALSE(why.empty()) << name << " cut at " << size;
    }
  }
}

}  // namespace
}  // namespace pendrok
