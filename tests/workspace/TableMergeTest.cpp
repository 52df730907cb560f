// The table merge on small tables that aapt2 links as configuration splits
// (make_table_merge_tables.py): the split's strings and keys are indexes of
// its own pools, so a merge that did not remap them would name other
// strings and other resources; styles keep their tags; a type only the split
// has is added; one configuration in two splits is merged entry by entry, and
// refused when they give one entry two values. The merged table is also read
// by aapt2, which names each entry by its own key.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "tests/support/TestSupport.h"
#include "package/BinaryXml.h"
#include "package/PackageWriter.h"
#include "package/SplitMerge.h"
#include "package/ResChunk.h"
#include "package/ResourceTable.h"
#include "package/TableMerge.h"
#include "package/ZipArchive.h"

namespace pendrok {
namespace {

const std::filesystem::path kTables = PENDROK_TABLE_MERGE_DIR;

Bytes tableFile(const char* name) { return test::readRaw(kTables / name); }

ResourceTable parsed(BytesView bytes) {
  std::string why;
  std::optional<ResourceTable> table = ResourceTable::parse(bytes, why);
  EXPECT_TRUE(table) << why;
  return table ? std::move(*table) : ResourceTable();
}

Bytes merged(const std::vector<std::pair<const char*, Bytes>>& splits) {
  std::vector<SplitTable> tables;
  for (const auto& [name, bytes] : splits) tables.push_back({name, bytes});
  std::string why;
  std::optional<Bytes> out = mergeSplitTables(tableFile("base.arsc"), tables, why);
  EXPECT_TRUE(out) << why;
  return out.value_or(Bytes());
}

// The string values of a resource by configuration ("" the default).
std::map<std::string, std::string> stringsByConfig(const ResourceTable& table, const char16_t* type,
                                                   const char16_t* name) {
  std::map<std::string, std::string> out;
  const std::optional<std::uint32_t> id = table.findId(type, name);
  if (!id) return out;
  for (const ResourceValue& value : table.values(*id)) {
    if (value.value.type != res::ResValue::String) continue;
    const auto [at, added] =
        out.emplace(value.config->qualifiers(), test::utf8(table.globalStrings().string(value.value.data).value_or(Text())));
    EXPECT_TRUE(added) << "two values in one configuration: " << value.config->qualifiers();
  }
  return out;
}

// The key pool of the table's first package.
ResStringPool keyPool(BytesView table) {
  const std::size_t package = res::TableHeader::kSize + res::read32(table.data() + res::TableHeader::kSize + 4);
  const std::uint32_t keysAt = res::read32(table.data() + package + res::TablePackageHeader::kKeyStringsAt);
  std::string why;
  std::optional<ResStringPool> pool = ResStringPool::parse(table.substr(package + keysAt), why);
  EXPECT_TRUE(pool) << why;
  return pool ? std::move(*pool) : ResStringPool::empty(true);
}

#ifndef _WIN32
// What `aapt2 dump resources` lists of the base package with this table:
// resource name -> its value lines.
std::map<std::string, std::set<std::string>> dumpedByAapt2(const Bytes& table, const test::TempDir& work) {
  const Text apk = work.file("merged.apk");
  ZipOutcome why;
  std::optional<ZipArchive> base = ZipArchive::open(test::textPath(kTables / "base.apk"), why);
  std::optional<PackageWriter> writer = PackageWriter::begin(apk, why);
  EXPECT_TRUE(base && writer);
  if (!base || !writer) return {};
  for (const ZipEntry& entry : base->entries()) {
    if (entry.name == "resources.arsc") {
      writer->addStored(entry.name, table, &entry);
    } else {
      writer->copyEntry(*base, entry);
    }
  }
  EXPECT_TRUE(writer->finish() && writer->commit()) << test::utf8(describeZipOutcome(writer->outcome()));
  const std::string command = "aapt2 dump resources '" + test::utf8(apk) + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, read);
  EXPECT_EQ(::pclose(pipe), 0) << output;
  std::map<std::string, std::set<std::string>> values;
  std::string resource;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    at = end + 1;
    if (const std::size_t found = line.find("resource 0x"); found != std::string::npos) {
      resource = line.substr(found + std::string("resource 0x12345678 ").size());
    } else if (!resource.empty() && line.starts_with("      ")) {
      values[resource].insert(line.substr(line.find_first_not_of(' ')));
    }
  }
  return values;
}
#endif

TEST(TableMerge, SplitValuesNameTheirOwnStringsAndKeysInTheMergedPools) {
  const Bytes split = tableFile("fr.arsc");
  const ResourceTable base = parsed(tableFile("base.arsc"));
  const ResourceTable french = parsed(split);
  // The fixture is what it should be: the split's index of its French
  // welcome names another string in the base's pool, and its key index of
  // "welcome" another key.
  const std::uint32_t welcome = *base.findId(u"string", u"welcome");
  const std::vector<ResourceValue> splitValues = french.values(welcome);
  ASSERT_EQ(splitValues.size(), 1u);
  ASSERT_NE(base.globalStrings().string(splitValues[0].value.data), std::optional<Text>(u"Bienvenue"));
  const ResStringPool splitKeys = keyPool(split);
  const ResStringPool baseKeys = keyPool(tableFile("base.arsc"));
  ASSERT_NE(splitKeys.find(u"welcome"), baseKeys.find(u"welcome"));

  const Bytes out = merged({{"config.fr", split}});
  const ResourceTable table = parsed(out);
  EXPECT_EQ(stringsByConfig(table, u"string", u"welcome"),
            (std::map<std::string, std::string>{{"", "Welcome"}, {"fr", "Bienvenue"}}));
  EXPECT_EQ(stringsByConfig(table, u"string", u"app_name"), (std::map<std::string, std::string>{{"", "Name"}}));
  EXPECT_EQ(stringsByConfig(table, u"string", u"a_first"), (std::map<std::string, std::string>{{"", "First"}}));

#ifndef _WIN32
  // aapt2 names each entry by its own key: the French values stand under
  // their own resources, nothing else moved. (Not under Wine: aapt2 is the
  // build machine's.)
  test::TempDir work;
  const auto dumped = dumpedByAapt2(out, work);
  EXPECT_EQ(dumped.at("string/welcome"), (std::set<std::string>{"() \"Welcome\"", "(fr) \"Bienvenue\""}));
  EXPECT_EQ(dumped.at("string/a_first"), (std::set<std::string>{"() \"First\""}));
  EXPECT_EQ(dumped.at("string/app_name"), (std::set<std::string>{"() \"Name\""}));
  EXPECT_EQ(dumped.at("string/styled"), (std::set<std::string>{"() (styled string) \"Bold text\" b:0,3",
                                                                "(fr) (styled string) \"Gras texte\" i:0,3"}));
  EXPECT_EQ(dumped.at("array/fr_words"), (std::set<std::string>{"(fr) (array) size=2", "[\"un\", \"deux\"]"}));
#endif
}

TEST(TableMerge, StyledStringsKeepTheirTagsAndSpans) {
  const ResourceTable table = parsed(merged({{"config.fr", tableFile("fr.arsc")}}));
  std::map<std::string, std::pair<std::string, std::string>> styled;  // config -> text, tag
  for (const ResourceValue& value : table.values(*table.findId(u"string", u"styled"))) {
    const ResStringPool& pool = table.globalStrings();
    const std::vector<ResStringSpan>& spans = pool.spans(value.value.data);
    ASSERT_EQ(spans.size(), 1u) << value.config->qualifiers();
    EXPECT_EQ(spans[0].firstChar, 0u);
    EXPECT_EQ(spans[0].lastChar, 3u);
    styled[value.config->qualifiers()] = {test::utf8(pool.string(value.value.data).value_or(Text())),
                                          test::utf8(pool.string(spans[0].name).value_or(Text()))};
  }
  EXPECT_EQ(styled, (std::map<std::string, std::pair<std::string, std::string>>{{"", {"Bold text", "b"}},
                                                                                 {"fr", {"Gras texte", "i"}}}));
}

TEST(TableMerge, TypeOnlyTheSplitHasIsAdded) {
  EXPECT_FALSE(parsed(tableFile("base.arsc")).findId(u"array", u"fr_words"));
  const ResourceTable table = parsed(merged({{"config.fr", tableFile("fr.arsc")}}));
  const std::optional<std::uint32_t> id = table.findId(u"array", u"fr_words");
  ASSERT_TRUE(id);
  const std::vector<ResourceValue> values = table.values(*id);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].config->qualifiers(), "fr");
  ASSERT_TRUE(values[0].complex);
  std::vector<std::string> items;
  for (const auto& [name, value] : values[0].items) {
    ASSERT_EQ(value.type, res::ResValue::String);
    items.push_back(test::utf8(table.globalStrings().string(value.data).value_or(Text())));
  }
  EXPECT_EQ(items, (std::vector<std::string>{"un", "deux"}));
}

TEST(TableMerge, OneConfigurationOfTwoSplitsIsMergedEntryByEntry) {
  const ResourceTable table = parsed(merged({{"config.fr", tableFile("fr.arsc")}, {"config.fr2", tableFile("fr-other.arsc")}}));
  EXPECT_EQ(stringsByConfig(table, u"string", u"welcome"),
            (std::map<std::string, std::string>{{"", "Welcome"}, {"fr", "Bienvenue"}}));
  EXPECT_EQ(stringsByConfig(table, u"string", u"app_name"),
            (std::map<std::string, std::string>{{"", "Name"}, {"fr", "Nom"}}));
  // The same split twice gives each entry the same value twice: no conflict.
  const ResourceTable twice = parsed(merged({{"config.fr", tableFile("fr.arsc")}, {"again", tableFile("fr.arsc")}}));
  EXPECT_EQ(stringsByConfig(twice, u"string", u"welcome"),
            (std::map<std::string, std::string>{{"", "Welcome"}, {"fr", "Bienvenue"}}));
}

TEST(TableMerge, ConflictingConfigurationIsRefusedWithTheResource) {
  const Bytes french = tableFile("fr.arsc");
  const Bytes conflict = tableFile("fr-conflict.arsc");
  std::string why;
  EXPECT_FALSE(mergeSplitTables(tableFile("base.arsc"), {{"config.fr", french}, {"config.fr.other", conflict}}, why));
  EXPECT_NE(why.find("config.fr.other"), std::string::npos) << why;
  EXPECT_NE(why.find("string/welcome"), std::string::npos) << why;
  EXPECT_NE(why.find("“fr”"), std::string::npos) << why;
}

TEST(TableMerge, DamagedTablesAreRefusedWithTheSplitNamed) {
  const Bytes french = tableFile("fr.arsc");
  const Bytes base = tableFile("base.arsc");
  struct Case {
    const char* what;
    Bytes base;
    Bytes split;
    const char* named;
  };
  Bytes wrongPackage = french;
  res::write32(wrongPackage.data() + res::TableHeader::kSize + res::read32(french.data() + res::TableHeader::kSize + 4) +
                   res::TablePackageHeader::kIdAt,
               0x80);
  const Case cases[] = {
      {"a truncated split", base, french.substr(0, french.size() / 2), "config.fr"},
      {"a truncated base", base.substr(0, base.size() - 7), french, "基础包"},
      {"a split of another package id", base, wrongPackage, "0x80"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(mergeSplitTables(c.base, {{"config.fr", c.split}}, why)) << c.what;
    EXPECT_NE(why.find(c.named), std::string::npos) << c.what << ": " << why;
  }
}

// The base's manifest of a store's set without what asks for splits, and
// with everything else.
TEST(UniversalManifest, LosesTheSplitAttributesAndTheStoresMetaDataOnly) {
  std::string why;
  const Bytes original = tableFile("store-manifest.xml");
  const std::optional<Bytes> universal = universalManifest(original, why);
  ASSERT_TRUE(universal) << why;
  const std::optional<BinaryXml> xml = BinaryXml::parse(*universal, why);
  ASSERT_TRUE(xml) << why;
  std::vector<std::string> elements;
  std::vector<std::string> metaData;
  for (const BinaryXmlElement& element : xml->startElements()) {
    elements.push_back(test::utf8(element.name));
    const BinaryXmlNode& node = xml->nodes()[element.node];
    for (const BinaryXmlAttribute& attribute : node.attributes) {
      EXPECT_NE(xml->string(attribute.name), u"isSplitRequired") << test::utf8(element.name);
    }
    if (element.name == u"meta-data") {
      const std::optional<std::size_t> name = xml->findAndroidAttribute(node, android_attr::kName, u"name");
      ASSERT_TRUE(name);
      metaData.push_back(test::utf8(xml->stringValue(node.attributes[*name]).value_or(Text())));
    }
  }
  // The application's own meta-data stays, and so does an activity's, whatever its name.
  EXPECT_EQ(elements, (std::vector<std::string>{"manifest", "application", "meta-data", "activity", "meta-data"}));
  EXPECT_EQ(metaData, (std::vector<std::string>{"keep.me", "com.android.vending.splits"}));
  const BinaryXmlNode& application = xml->nodes()[*xml->findElement(u"application", 1)];
  EXPECT_TRUE(xml->findAndroidAttribute(application, android_attr::kLabel, u"label"));
  EXPECT_EQ(manifestPackage(*xml), u"com.table.merge");
  // A manifest without any of it is written back byte for byte.
  const std::optional<Bytes> again = universalManifest(*universal, why);
  ASSERT_TRUE(again) << why;
  EXPECT_TRUE(*again == *universal);
}

}  // namespace
}  // namespace pendrok
