#include "road/split/SplitSetOutput.h"

#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "package/PackageWriter.h"
#include "package/ZipArchive.h"
#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"

namespace pendrok {

using platform::decodeUtf8;
using platform::encodeUtf8;

namespace {


// An .xapk's manifest.json naming the made set; its other keys, and their
// order, as they were.
std::string rewrittenManifest(const SplitSet& original, const SplitSet& made, const std::optional<Text>& newName) {
  nlohmann::ordered_json manifest = nlohmann::ordered_json::parse(original.manifestJson, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return original.manifestJson;
  manifest["package_name"] = encodeUtf8(made.base().package);
  if (newName && manifest.contains("name")) manifest["name"] = encodeUtf8(*newName);
  auto renamed = [](const std::string& file, const auto& from, const auto& to) {
    for (std::size_t i = 0; i < from.size(); ++i) {
      if (from[i].entry == file) return to[i].entry;
    }
    return file;
  };
  if (auto splits = manifest.find("split_apks"); splits != manifest.end() && splits->is_array()) {
    for (auto& item : *splits) {
      if (item.is_object() && item.contains("file") && item["file"].is_string()) {
        item["file"] = renamed(item["file"].get<std::string>(), original.splits, made.splits);
      }
    }
  }
  if (auto expansions = manifest.find("expansions"); expansions != manifest.end() && expansions->is_array()) {
    for (auto& item : *expansions) {
      if (!item.is_object()) continue;
      for (const char* key : {"file", "install_path"}) {
        if (item.contains(key) && item[key].is_string()) {
          item[key] = renamed(item[key].get<std::string>(), original.expansions, made.expansions);
        }
      }
    }
  }
  return manifest.dump(2);
}

// An .apkm's info.json with its package moved; as it was when it names none.
std::optional<std::string> rewrittenInfo(BytesView text, const Text& oldPackage, const Text& newPackage) {
  nlohmann::ordered_json info = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
  if (info.is_discarded() || !info.is_object() || !info.contains("pname") || !info["pname"].is_string() ||
      info["pname"].get<std::string>() != encodeUtf8(oldPackage)) {
    return std::nullopt;
  }
  info["pname"] = encodeUtf8(newPackage);
  return info.dump();
}

bool writeFolder(const SplitSet& made, const Text& output, Text& why) {
  const Text part = platform::withoutTrailingSeparator(output) + u".part";
  if (!platform::removeDirectoryTree(part) || !platform::createDirectoryChain(part)) {
    why = u"无法建立目录：" + part;
    return false;
  }
  for (const SplitPackage& split : made.splits) {
    const Text target = part + platform::kPathSeparator + decodeUtf8(split.entry);
    if (!platform::moveFileReplacing(split.path, target)) {
      why = u"无法写入：" + target;
      return false;
    }
  }
  if (!platform::removeDirectoryTree(output) || !platform::moveFileReplacing(part, output)) {
    why = u"无法写入：" + output;
    return false;
  }
  return true;
}

}  // namespace

std::optional<SplitSet> madeSplitSet(const SplitSet& original, const std::vector<Text>& signedSplits,
                                     const std::optional<Text>& newPackage, const std::optional<Text>& newName,
                                     Text& why) {
  SplitSet made;
  made.kind = original.kind;
  const Text& oldPackage = original.base().package;
  const Text& package = newPackage.value_or(oldPackage);
  const std::string namedAfterPackage = encodeUtf8(oldPackage) + ".apk";
  for (std::size_t i = 0; i < original.splits.size() && i < signedSplits.size(); ++i) {
    SplitPackage split;
    split.path = signedSplits[i];
    split.entry = original.splits[i].entry == namedAfterPackage ? encodeUtf8(package) + ".apk" : original.splits[i].entry;
    if (!readSplitPackage(split, why)) return std::nullopt;
    made.splits.push_back(std::move(split));
  }
  for (const ExpansionFile& file : original.expansions) {
    ExpansionFile moved = file;
    moved.package = package;
    moved.entry = expansionEntry(file.kind, file.versionCode, encodeUtf8(package));
    made.expansions.push_back(std::move(moved));
  }
  if (original.kind == SplitSetKind::Xapk) made.manifestJson = rewrittenManifest(original, made, newName);
  return made;
}

bool writeSplitSet(const Text& originalPath, const SplitSet& original, const SplitSet& made, const Text& output,
                   Text& why) {
  const Text directory = platform::directoryPart(output);
  if (!directory.empty() && !platform::createDirectoryChain(directory)) {
    why = u"无法建立目录：" + directory;
    return false;
  }
  if (made.kind == SplitSetKind::Folder) return writeFolder(made, output, why);
  ZipOutcome zip;
  std::optional<ZipArchive> container = ZipArchive::open(originalPath, zip);
  if (!container) {
    why = originalPath + u"：" + describeZipOutcome(zip);
    return false;
  }
  std::optional<PackageWriter> writer = PackageWriter::begin(output, zip);
  if (!writer) {
    why = output + u"：" + describeZipOutcome(zip);
    return false;
  }
  // The split whose bytes are most of the set's: the one not to write twice.
  std::size_t largest = 0;
  std::uint64_t largestSize = 0;
  for (std::size_t i = 0; i < made.splits.size(); ++i) {
    const std::uint64_t size = platform::fileSize(made.splits[i].path).value_or(0);
    if (size > largestSize) std::tie(largest, largestSize) = std::pair{i, size};
  }
  auto written = [&]() -> bool {
    for (const ZipEntry& entry : container->entries()) {
      bool done = false;
      for (std::size_t i = 0; i < original.splits.size() && !done; ++i) {
        if (original.splits[i].entry != entry.name) continue;
        const SplitPackage& split = made.splits[i];
        if (!(i == largest ? writer->addStoredFileTakingIt(split.entry, split.path, &entry)
                           : writer->addStoredFile(split.entry, split.path, &entry))) {
          return false;
        }
        done = true;
      }
      for (std::size_t i = 0; i < original.expansions.size() && !done; ++i) {
        if (original.expansions[i].entry != entry.name) continue;
        if (!writer->addStoredContent(made.expansions[i].entry, *container, entry, &entry)) return false;
        done = true;
      }
      if (done) continue;
      if (entry.name == "manifest.json" && made.kind == SplitSetKind::Xapk) {
        if (!writer->addStored(entry.name, made.manifestJson, &entry)) return false;
        continue;
      }
      if (entry.name == "info.json" && made.kind == SplitSetKind::Apkm) {
        const std::optional<Bytes> text = container->content(entry);
        const std::optional<std::string> info =
            text ? rewrittenInfo(*text, original.base().package, made.base().package) : std::nullopt;
        if (info) {
          if (!writer->addStored(entry.name, *info, &entry)) return false;
          continue;
        }
      }
      if (!writer->copyEntry(*container, entry)) return false;
    }
    return writer->finish() && writer->commit();
  }();
  if (!written) {
    why = output + u"：" + describeZipOutcome(writer->outcome());
    return false;
  }
  return true;
}

}  // namespace pendrok
