#include "package/SplitMerge.h"

#include <array>
#include <map>
#include <string_view>

#include "package/BinaryXml.h"
#include "package/PackageCopy.h"
#include "package/PackageWriter.h"
#include "package/TableMerge.h"
#include "package/ZipArchive.h"
#include "platform/CodePages.h"

namespace pendrok {

using platform::decodeUtf8;
using platform::encodeUtf8;

namespace {

constexpr std::string_view kManifest = "AndroidManifest.xml";
constexpr std::string_view kTable = "resources.arsc";
// The source stamp's certificate: the stamp is part of the store's
// signature, which the package loses.
constexpr std::string_view kStampCertificate = "stamp-cert-sha256";
constexpr std::uint32_t kIsSplitRequired = 0x01010591;

// The attributes of <manifest> and <application> that ask for splits.
constexpr std::array<std::u16string_view, 3> kSplitAttributes = {u"isSplitRequired", u"requiredSplitTypes",
                                                                 u"splitTypes"};
// The store's meta-data about a set's splits and its source stamp.
constexpr std::array<std::u16string_view, 3> kSplitMetaData = {
    u"com.android.vending.splits.required", u"com.android.vending.splits", u"com.android.dynamic.apk.fused.modules"};
constexpr std::u16string_view kStampMetaDataPrefix = u"com.android.stamp.";
// The components a feature split may declare, which the base would lose.
constexpr std::array<std::u16string_view, 5> kComponents = {u"activity", u"activity-alias", u"service", u"receiver",
                                                            u"provider"};

template <std::size_t N>
bool oneOf(const std::array<std::u16string_view, N>& names, TextView name) {
  for (std::u16string_view candidate : names) {
    if (candidate == name) return true;
  }
  return false;
}

Text shown(std::string_view entry) { return decodeUtf8(entry); }

// The next attribute of <manifest> or <application> that asks for splits:
// its element's node and its place; nullopt when none is left.
std::optional<std::pair<std::size_t, std::size_t>> splitAttribute(const BinaryXml& xml) {
  for (const BinaryXmlElement& element : xml.startElements()) {
    const bool holder = (element.depth == 0 && element.name == u"manifest") ||
                        (element.depth == 1 && element.name == u"application");
    if (!holder) continue;
    const BinaryXmlNode& node = xml.nodes()[element.node];
    for (std::size_t i = 0; i < node.attributes.size(); ++i) {
      const BinaryXmlAttribute& attribute = node.attributes[i];
      const bool android = xml.string(attribute.ns) == kAndroidNamespace;
      if (xml.resourceId(attribute) == kIsSplitRequired || (android && oneOf(kSplitAttributes, xml.string(attribute.name)))) {
        return std::pair{element.node, i};
      }
    }
  }
  return std::nullopt;
}

// The next <meta-data> of <application> that speaks of splits or the stamp.
std::optional<std::size_t> splitMetaData(const BinaryXml& xml) {
  bool inApplication = false;
  for (const BinaryXmlElement& element : xml.startElements()) {
    if (element.depth == 1) inApplication = element.name == u"application";
    if (!inApplication || element.depth != 2 || element.name != u"meta-data") continue;
    const BinaryXmlNode& node = xml.nodes()[element.node];
    const std::optional<std::size_t> name = xml.findAndroidAttribute(node, android_attr::kName, u"name");
    if (!name) continue;
    const Text value = xml.stringValue(node.attributes[*name]).value_or(Text());
    if (oneOf(kSplitMetaData, value) || TextView(value).starts_with(kStampMetaDataPrefix)) return element.node;
  }
  return std::nullopt;
}

std::optional<Text> declaredComponent(BytesView manifest) {
  std::string why;
  const std::optional<BinaryXml> xml = BinaryXml::parse(manifest, why);
  if (!xml) return std::nullopt;
  for (const BinaryXmlElement& element : xml->startElements()) {
    if (element.depth == 2 && oneOf(kComponents, element.name)) return element.name;
  }
  return std::nullopt;
}

bool isDex(std::string_view name) {
  return name.starts_with("classes") && name.ends_with(".dex") && name.find('/') == std::string_view::npos;
}

bool sameContent(const ZipArchive& first, const ZipEntry& a, const ZipArchive& second, const ZipEntry& b) {
  if (a.crc32 != b.crc32 || a.size != b.size) return false;
  const std::optional<Bytes> one = first.content(a);
  const std::optional<Bytes> other = second.content(b);
  return one && other && *one == *other;
}

struct OpenSplit {
  const SplitPackage* split = nullptr;
  ZipArchive archive;
};

}  // namespace

std::optional<Bytes> universalManifest(BytesView manifest, std::string& why) {
  std::optional<BinaryXml> xml = BinaryXml::parse(manifest, why);
  if (!xml) return std::nullopt;
  while (const auto attribute = splitAttribute(*xml)) {
    if (!xml->removeAttribute(attribute->first, attribute->second)) {
      why = "清单的分包属性无法去掉";
      return std::nullopt;
    }
  }
  while (const std::optional<std::size_t> metaData = splitMetaData(*xml)) {
    if (!xml->removeElement(*metaData)) {
      why = "清单的分包元数据无法去掉";
      return std::nullopt;
    }
  }
  return xml->write();
}

bool mergeSplitSet(const SplitSet& set, const Text& output, Text& why) {
  if (set.splits.empty()) {
    why = u"其中没有安装包，不是分包安装包";
    return false;
  }
  const SplitPackage& base = set.base();
  ZipOutcome zip;
  std::optional<ZipArchive> baseArchive = ZipArchive::open(base.place(), zip);
  if (!baseArchive) {
    why = u"基础包 " + shown(base.entry) + u" 无法读取：" + describeZipOutcome(zip);
    return false;
  }
  std::vector<OpenSplit> splits;
  for (std::size_t i = 1; i < set.splits.size(); ++i) {
    const SplitPackage& split = set.splits[i];
    std::optional<ZipArchive> archive = ZipArchive::open(split.place(), zip);
    if (!archive) {
      why = u"分包 " + shown(split.entry) + u" 无法读取：" + describeZipOutcome(zip);
      return false;
    }
    for (const ZipEntry& entry : archive->entries()) {
      if (isDex(entry.name)) {
        why = u"分包 " + shown(split.entry) + u" 带有代码（" + shown(entry.name) + u"），不能合并到基础包";
        return false;
      }
    }
    if (const ZipEntry* manifest = archive->find(kManifest)) {
      const std::optional<Bytes> content = archive->content(*manifest);
      if (!content) {
        why = u"分包 " + shown(split.entry) + u" 的清单无法读取";
        return false;
      }
      if (const std::optional<Text> component = declaredComponent(*content)) {
        why = u"分包 " + shown(split.entry) + u" 声明了组件（<" + *component + u">），不能合并到基础包";
        return false;
      }
    }
    splits.push_back({&split, std::move(*archive)});
  }

  // The manifest and the table.
  const ZipEntry* manifestEntry = baseArchive->find(kManifest);
  const std::optional<Bytes> manifest = manifestEntry ? baseArchive->content(*manifestEntry) : std::nullopt;
  if (!manifest) {
    why = u"基础包 " + shown(base.entry) + u" 的清单无法读取";
    return false;
  }
  std::string damage;
  const std::optional<Bytes> newManifest = universalManifest(*manifest, damage);
  if (!newManifest) {
    why = u"基础包的清单已损坏：" + decodeUtf8(damage);
    return false;
  }
  std::vector<Bytes> tableBytes;
  std::vector<SplitTable> tables;
  tableBytes.reserve(splits.size());
  for (const OpenSplit& split : splits) {
    const ZipEntry* table = split.archive.find(kTable);
    if (!table) continue;
    std::optional<Bytes> content = split.archive.content(*table);
    if (!content) {
      why = u"分包 " + shown(split.split->entry) + u" 的资源表无法读取";
      return false;
    }
    tableBytes.push_back(std::move(*content));
    tables.push_back({split.split->entry, tableBytes.back()});
  }
  const ZipEntry* baseTableEntry = baseArchive->find(kTable);
  std::optional<Bytes> mergedTable;
  if (!tables.empty()) {
    const std::optional<Bytes> baseTable = baseTableEntry ? baseArchive->content(*baseTableEntry) : std::nullopt;
    if (!baseTable) {
      why = u"基础包 " + shown(base.entry) + u" 没有可读的资源表，分包的资源无处合并";
      return false;
    }
    mergedTable = mergeSplitTables(*baseTable, tables, damage);
    if (!mergedTable) {
      why = u"资源表无法合并：" + decodeUtf8(damage);
      return false;
    }
  }

  std::optional<PackageWriter> writer = PackageWriter::begin(output, zip);
  if (!writer) {
    why = u"无法写入 " + output + u"：" + describeZipOutcome(zip);
    return false;
  }
  auto leftOut = [](const ZipEntry& entry) { return isSignatureEntry(entry.name) || entry.name == kStampCertificate; };
  // Every name written, with the package and entry it came from.
  std::map<std::string, std::pair<const ZipArchive*, const ZipEntry*>> written;
  for (const ZipEntry& entry : baseArchive->entries()) {
    if (leftOut(entry) || written.count(entry.name)) continue;
    written.emplace(entry.name, std::pair{&*baseArchive, &entry});
    if (entry.name == kManifest) {
      writer->addStored(entry.name, *newManifest, &entry);
    } else if (entry.name == kTable && mergedTable) {
      writer->addStored(entry.name, *mergedTable, &entry);
    } else {
      writer->copyEntry(*baseArchive, entry);
    }
  }
  if (mergedTable && !baseTableEntry) writer->addStored(kTable, *mergedTable);
  for (const OpenSplit& split : splits) {
    for (const ZipEntry& entry : split.archive.entries()) {
      if (leftOut(entry) || entry.name == kManifest || entry.name == kTable) continue;
      const auto found = written.find(entry.name);
      if (found != written.end()) {
        if (sameContent(*found->second.first, *found->second.second, split.archive, entry)) continue;
        why = u"分包 " + shown(split.split->entry) + u" 的 " + shown(entry.name) + u" 与已合并的同名文件内容不同";
        return false;
      }
      written.emplace(entry.name, std::pair{&split.archive, &entry});
      writer->copyEntry(split.archive, entry);
    }
  }
  writer->finish(baseArchive->comment());
  // The inputs are let go first: on Windows an open file cannot be replaced.
  baseArchive->close();
  for (OpenSplit& split : splits) split.archive.close();
  writer->commit();
  if (!writer->outcome().ok()) {
    why = u"无法写入 " + output + u"：" + describeZipOutcome(writer->outcome());
    return false;
  }
  return true;
}

}  // namespace pendrok
