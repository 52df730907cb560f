#include "package/SplitSet.h"

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "package/BinaryXml.h"
#include "package/FileChecksum.h"
#include "package/ZipArchive.h"
#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"

namespace pendrok {

using platform::decodeUtf8;
using platform::encodeUtf8;

namespace {

constexpr std::uint32_t kVersionCode = 0x0101021b;
constexpr std::uint32_t kIsFeatureSplit = 0x0101055b;
constexpr std::uint32_t kIsSplitRequired = 0x01010591;

Text shown(std::string_view entry) { return decodeUtf8(entry); }

// An android: attribute of the element, found by its resource id or, for
// attributes newer than the packer's platform, by its name.
const BinaryXmlAttribute* androidAttribute(const BinaryXml& xml, const BinaryXmlNode& node, std::uint32_t id,
                                           TextView name) {
  if (std::optional<std::size_t> found = xml.findAndroidAttribute(node, id, name)) return &node.attributes[*found];
  for (const BinaryXmlAttribute& attribute : node.attributes) {
    if (xml.string(attribute.ns) == kAndroidNamespace && xml.string(attribute.name) == name) return &attribute;
  }
  return nullptr;
}

Text textOf(const BinaryXml& xml, const BinaryXmlAttribute* attribute) {
  if (!attribute) return {};
  return xml.stringValue(*attribute).value_or(Text());
}

bool trueOf(const BinaryXmlAttribute* attribute) {
  return attribute && attribute->value.type == res::ResValue::Boolean && attribute->value.data != 0;
}

}  // namespace

bool readSplitPackage(SplitPackage& split, Text& why) {
  ZipOutcome zip;
  std::optional<ZipArchive> archive = ZipArchive::open(split.place(), zip);
  if (!archive) {
    why = u"分包 " + shown(split.entry) + u" 无法读取：" + describeZipOutcome(zip);
    return false;
  }
  const ZipEntry* manifestEntry = archive->find("AndroidManifest.xml");
  if (!manifestEntry) {
    why = u"分包 " + shown(split.entry) + u" 没有 AndroidManifest.xml，不是安装包";
    return false;
  }
  const std::optional<Bytes> content = archive->content(*manifestEntry);
  std::string damage;
  const std::optional<BinaryXml> manifest = content ? BinaryXml::parse(*content, damage) : std::nullopt;
  const std::optional<std::size_t> root = manifest ? manifest->findElement(u"manifest", 0) : std::nullopt;
  if (!root) {
    why = u"分包 " + shown(split.entry) + u" 的清单已损坏" + (damage.empty() ? Text() : u"：" + decodeUtf8(damage));
    return false;
  }
  const BinaryXmlNode& node = manifest->nodes()[*root];
  auto plain = [&](TextView name) {
    const std::optional<std::size_t> found = manifest->findPlainAttribute(node, name);
    return found ? textOf(*manifest, &node.attributes[*found]) : Text();
  };
  split.package = manifestPackage(*manifest);
  split.split = plain(u"split");
  split.configForSplit = plain(u"configForSplit");
  const BinaryXmlAttribute* version = androidAttribute(*manifest, node, kVersionCode, u"versionCode");
  if (!version || version->value.type < res::ResValue::IntDecimal || version->value.type > res::ResValue::IntHex) {
    why = u"分包 " + shown(split.entry) + u" 的清单没有 versionCode";
    return false;
  }
  split.versionCode = version->value.data;
  split.featureSplit = trueOf(androidAttribute(*manifest, node, kIsFeatureSplit, u"isFeatureSplit"));
  split.splitRequired = trueOf(androidAttribute(*manifest, node, kIsSplitRequired, u"isSplitRequired"));
  split.requiredSplitTypes = textOf(*manifest, androidAttribute(*manifest, node, 0, u"requiredSplitTypes"));
  split.splitTypes = textOf(*manifest, androidAttribute(*manifest, node, 0, u"splitTypes"));
  if (split.package.empty()) {
    why = u"分包 " + shown(split.entry) + u" 的清单没有包名";
    return false;
  }
  return true;
}

namespace {

// Takes an entry out of the container into `target`, its content checked
// against the entry's checksum and size as it goes (ZipArchive::readContent).
// A part is work, read while the set is worked on and removed with its
// folder: it is not made durable, so that a large base costs no write to
// the disk that the road's own products must wait behind.
ZipOutcome extractEntry(const ZipArchive& archive, const ZipEntry& entry, const Text& target) {
  platform::AppendingFile file(target);
  if (!file.isOpen()) return {ZipProblem::CannotWrite, entry.name};
  bool written = true;
  const ZipOutcome read = archive.readContent(entry, [&](BytesView piece) { written = written && file.append(piece); });
  if (!read.ok()) return read;
  if (!written) return {ZipProblem::CannotWrite, entry.name};
  return {};
}

// Where a stored entry's data lies in the container's file, its content
// (the data itself, stored) checked against the entry's checksum as a
// taking out would check it, without writing it anywhere; checksummed on
// every processor, since the set waits for it.
ZipOutcome locateEntry(const ZipArchive& archive, const ZipEntry& entry, FileWindow& window) {
  ZipOutcome why;
  const std::optional<ZipLocalRecord> local = archive.localRecord(entry, why);
  if (!local) return why;
  window = {archive.start() + local->dataOffset, entry.compressedSize};
  const std::optional<std::uint32_t> crc = crc32OfFileRange(archive.file(), window.offset, window.length);
  if (!crc) return {ZipProblem::CannotRead, entry.name};
  if (*crc != entry.crc32) return {ZipProblem::WrongChecksum, entry.name};
  return {};
}

// Where an .xapk holds its expansion files.
constexpr std::string_view kFolder = "Android/obb/";

// Android/obb/<package>/main.<versionCode>.<package>.obb, or patch.… .
std::optional<ExpansionFile> expansionOf(std::string_view entry) {
  if (entry.substr(0, kFolder.size()) != kFolder) return std::nullopt;
  const std::string_view rest = entry.substr(kFolder.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos || rest.find('/', slash + 1) != std::string_view::npos) return std::nullopt;
  const std::string_view folder = rest.substr(0, slash);
  const std::string_view name = rest.substr(slash + 1);
  ExpansionFile file;
  file.entry = std::string(entry);
  for (std::string_view kind : {"main.", "patch."}) {
    if (name.substr(0, kind.size()) != kind) continue;
    file.kind = std::string(kind.substr(0, kind.size() - 1));
    const std::string_view tail = name.substr(kind.size());
    const std::size_t dot = tail.find('.');
    if (dot == 0 || dot == std::string_view::npos || !tail.ends_with(".obb")) return std::nullopt;
    const std::string_view digits = tail.substr(0, dot);
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    file.versionCode = static_cast<std::uint32_t>(std::stoul(std::string(digits)));
    const std::string_view package = tail.substr(dot + 1, tail.size() - dot - 1 - 4);
    if (package != folder) return std::nullopt;
    file.package = decodeUtf8(package);
    return file;
  }
  return std::nullopt;
}

// The numbers of manifest.json, which stores write as strings or as numbers.
std::optional<std::uint32_t> jsonNumber(const nlohmann::json& value) {
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xffffffffu) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  if (value.is_string()) {
    const std::string digits = value.get<std::string>();
    if (!digits.empty() && digits.size() <= 10 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const unsigned long long number = std::stoull(digits);
      if (number <= 0xffffffffu) return static_cast<std::uint32_t>(number);
    }
  }
  return std::nullopt;
}

// What an .xapk's manifest.json says that the splits must agree with.
Text xapkManifestProblem(const SplitSet& set, const std::set<std::string>& entries) {
  const nlohmann::json manifest = nlohmann::json::parse(set.manifestJson, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return u"manifest.json 不是有效的 JSON 对象";
  const auto field = [&](const char* name) -> const nlohmann::json* {
    const auto found = manifest.find(name);
    return found == manifest.end() ? nullptr : &*found;
  };
  const nlohmann::json* package = field("package_name");
  if (!package || !package->is_string()) return u"manifest.json 没有 package_name";
  if (decodeUtf8(package->get<std::string>()) != set.base().package) {
    return u"manifest.json 的包名 " + decodeUtf8(package->get<std::string>()) + u" 与基础包的 " + set.base().package +
           u" 不同";
  }
  if (const nlohmann::json* version = field("version_code")) {
    const std::optional<std::uint32_t> number = jsonNumber(*version);
    if (!number) return u"manifest.json 的 version_code 不是数字";
    if (*number != set.base().versionCode) {
      return u"manifest.json 的 version_code " + decodeUtf8(std::to_string(*number)) + u" 与基础包的 " +
             decodeUtf8(std::to_string(set.base().versionCode)) + u" 不同";
    }
  }
  auto listed = [&](const char* name, const char* key) -> Text {
    const nlohmann::json* list = field(name);
    if (!list) return {};
    if (!list->is_array()) return u"manifest.json 的 " + decodeUtf8(name) + u" 不是列表";
    for (const nlohmann::json& item : *list) {
      const auto file = item.is_object() ? item.find(key) : item.end();
      if (!item.is_object() || file == item.end() || !file->is_string()) {
        return u"manifest.json 的 " + decodeUtf8(name) + u" 中有一项没有 " + decodeUtf8(key);
      }
      if (!entries.count(file->get<std::string>())) {
        return u"manifest.json 列出的 " + decodeUtf8(file->get<std::string>()) + u" 不在安装包中";
      }
    }
    return {};
  };
  if (Text problem = listed("split_apks", "file"); !problem.empty()) return problem;
  return listed("expansions", "file");
}

}  // namespace

Text splitSetExtension(SplitSetKind kind) {
  switch (kind) {
    case SplitSetKind::Xapk:
      return u".xapk";
    case SplitSetKind::Apks:
      return u".apks";
    case SplitSetKind::Apkm:
      return u".apkm";
    case SplitSetKind::Folder:
      break;
  }
  return {};
}

std::optional<SplitSetKind> splitSetKindOf(const Text& path) {
  if (platform::isDirectory(path)) return SplitSetKind::Folder;
  for (const SplitSetKind kind : {SplitSetKind::Xapk, SplitSetKind::Apks, SplitSetKind::Apkm}) {
    if (platform::hasExtension(path, splitSetExtension(kind))) return kind;
  }
  return std::nullopt;
}

std::string expansionEntry(const std::string& kind, std::uint32_t versionCode, const std::string& package) {
  return std::string(kFolder) + package + "/" + kind + "." + std::to_string(versionCode) + "." + package +
         ".obb";
}

Text splitSetProblem(const SplitSet& set) {
  if (set.splits.empty()) return u"其中没有安装包，不是分包安装包";
  std::vector<const SplitPackage*> bases;
  for (const SplitPackage& split : set.splits) {
    if (split.isBase()) bases.push_back(&split);
  }
  if (bases.empty()) return u"缺少基础包（没有 split 属性的安装包）";
  if (bases.size() > 1) {
    return u"有多个基础包：" + shown(bases[0]->entry) + u"、" + shown(bases[1]->entry);
  }
  if (!set.splits.front().isBase()) return u"基础包不在首位";
  const SplitPackage& base = set.base();
  std::set<Text> names;
  std::set<Text> features;
  for (const SplitPackage& split : set.splits) {
    if (split.package != base.package) {
      return u"分包 " + shown(split.entry) + u" 的包名 " + split.package + u" 与基础包的 " + base.package + u" 不同";
    }
    if (split.versionCode != base.versionCode) {
      return u"分包 " + shown(split.entry) + u" 的版本 " + decodeUtf8(std::to_string(split.versionCode)) +
             u" 与基础包的 " + decodeUtf8(std::to_string(base.versionCode)) + u" 不同";
    }
    if (split.isBase()) continue;
    if (!names.insert(split.split).second) return u"分包 " + split.split + u" 出现了两次";
    if (split.featureSplit) features.insert(split.split);
  }
  for (const SplitPackage& split : set.splits) {
    if (!split.configForSplit.empty() && !features.count(split.configForSplit)) {
      return u"分包 " + shown(split.entry) + u" 所属的功能分包 " + split.configForSplit + u" 不在其中";
    }
  }
  if (base.splitRequired && set.splits.size() == 1) return u"基础包要求分包（isSplitRequired），但其中没有分包";
  // Each type the base requires must be one that some split provides.
  std::set<Text> provided;
  for (const SplitPackage& split : set.splits) {
    for (std::size_t at = 0; at <= split.splitTypes.size();) {
      std::size_t comma = split.splitTypes.find(u',', at);
      if (comma == Text::npos) comma = split.splitTypes.size();
      if (comma > at) provided.insert(split.splitTypes.substr(at, comma - at));
      at = comma + 1;
    }
  }
  for (std::size_t at = 0; at <= base.requiredSplitTypes.size();) {
    std::size_t comma = base.requiredSplitTypes.find(u',', at);
    if (comma == Text::npos) comma = base.requiredSplitTypes.size();
    const Text type = base.requiredSplitTypes.substr(at, comma - at);
    if (!type.empty() && !provided.count(type)) return u"缺少基础包要求的分包类型：" + type;
    at = comma + 1;
  }
  for (const ExpansionFile& expansion : set.expansions) {
    if (expansion.package != base.package) {
      return u"扩展文件 " + shown(expansion.entry) + u" 不属于 " + base.package;
    }
  }
  return {};
}

std::optional<SplitSet> openSplitSet(const Text& path, const Text& workDirectory, Text& why, SplitSetParts parts) {
  const std::optional<SplitSetKind> kind = splitSetKindOf(path);
  if (!kind) {
    why = u"不是分包安装包（.xapk、.apks、.apkm 或分包所在的文件夹）：" + path;
    return std::nullopt;
  }
  SplitSet set;
  set.kind = *kind;
  std::set<std::string> entries;
  if (*kind == SplitSetKind::Folder) {
    const std::optional<std::vector<platform::DirectoryEntry>> listed = platform::listDirectory(path);
    if (!listed) {
      why = u"无法读取文件夹：" + path;
      return std::nullopt;
    }
    for (const platform::DirectoryEntry& file : *listed) {
      if (file.directory || !platform::hasExtension(file.name, u".apk")) continue;
      SplitPackage split;
      split.path = platform::joinedPath(path, file.name);
      split.entry = encodeUtf8(file.name);
      set.splits.push_back(std::move(split));
    }
  } else {
    ZipOutcome zip;
    std::optional<ZipArchive> archive = ZipArchive::open(path, zip);
    if (!archive) {
      why = u"无法读取 " + path + u"：" + describeZipOutcome(zip);
      return std::nullopt;
    }
    for (const ZipEntry& entry : archive->entries()) entries.insert(entry.name);
    if (archive->find("AndroidManifest.xml")) {
      why = u"这是单个安装包，不是分包安装包：" + path;
      return std::nullopt;
    }
    if (!platform::removeDirectoryTree(workDirectory) || !platform::createDirectoryChain(workDirectory)) {
      why = u"无法建立工作目录：" + workDirectory;
      return std::nullopt;
    }
    int taken = 0;
    for (const ZipEntry& entry : archive->entries()) {
      const bool apk = entry.name.find('/') == std::string::npos && platform::hasExtension(decodeUtf8(entry.name), u".apk");
      std::optional<ExpansionFile> expansion = expansionOf(entry.name);
      if (!apk && !expansion) {
        if (entry.name == "manifest.json") {
          const std::optional<Bytes> content = archive->content(entry);
          if (!content) {
            why = u"无法读取 manifest.json";
            return std::nullopt;
          }
          set.manifestJson = *content;
        }
        continue;
      }
      // Read where it lies when it may be; else taken out under a name of
      // its place in the set, never the entry's path.
      const bool inPlace = parts == SplitSetParts::WhereTheyLie && entry.stored();
      const Text target = platform::joinedPath(workDirectory, (apk ? u"split-" : u"expansion-") + decimalText(taken++) +
                                                      (apk ? u".apk" : u".obb"));
      std::optional<FileWindow> window;
      const ZipOutcome read = inPlace ? locateEntry(*archive, entry, window.emplace())
                                      : extractEntry(*archive, entry, target);
      if (!read.ok()) {
        why = u"无法取出 " + shown(entry.name) + u"：" + describeZipOutcome(read);
        return std::nullopt;
      }
      if (apk) {
        SplitPackage split;
        split.path = inPlace ? path : target;
        split.window = window;
        split.entry = entry.name;
        set.splits.push_back(std::move(split));
      } else {
        expansion->path = inPlace ? path : target;
        expansion->window = window;
        set.expansions.push_back(std::move(*expansion));
      }
    }
  }
  for (SplitPackage& split : set.splits) {
    if (!readSplitPackage(split, why)) return std::nullopt;
  }
  // The base first; the others keep the set's order.
  std::stable_partition(set.splits.begin(), set.splits.end(), [](const SplitPackage& split) { return split.isBase(); });
  why = splitSetProblem(set);
  if (why.empty() && set.kind == SplitSetKind::Xapk) {
    why = set.manifestJson.empty() ? Text(u".xapk 中没有 manifest.json") : xapkManifestProblem(set, entries);
  }
  if (!why.empty()) return std::nullopt;
  return set;
}

}  // namespace pendrok

namespace pendrok {

std::optional<Text> splitFolderOf(const Text& apkPath) {
  if (!platform::isFile(apkPath) || !platform::hasExtension(apkPath, u".apk")) return std::nullopt;
  const Text folder = platform::withoutTrailingSeparator(platform::directoryPart(apkPath));
  if (folder.empty() || !platform::isDirectory(folder)) return std::nullopt;
  Text why;
  const std::optional<SplitSet> set = openSplitSet(folder, Text(), why);
  if (!set || set->splits.size() < 2) return std::nullopt;
  return folder;
}

}  // namespace pendrok
