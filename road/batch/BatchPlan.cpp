#include "road/batch/BatchPlan.h"

#include <algorithm>
#include <map>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "workspace/Workspace.h"

namespace pendrok {

namespace {

Text variantName(const Text& changeFile) {
  Text name = changeFile.substr(platform::directoryPart(changeFile).size());
  if (platform::hasExtension(name, u".ini")) name.resize(name.size() - 4);
  return name;
}

}  // namespace

std::optional<std::vector<Variant>> planVariants(const std::vector<Text>& changeFiles, const Shard& shard,
                                                 std::string* error) {
  std::vector<std::pair<std::string, Variant>> named;
  for (const Text& file : changeFiles) {
    Variant variant{variantName(file), file};
    named.emplace_back(platform::encodeUtf8(variant.name), std::move(variant));
  }
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Names are compared without regard to ASCII case: on Windows "A.apk" and
  // "a.apk" are one file.
  std::map<std::string, const Variant*> seen;
  for (const auto& [name, variant] : named) {
    if (name.empty()) {
      *error = "a change file needs a name: " + platform::encodeUtf8(variant.changeFile);
      return std::nullopt;
    }
    std::string key = name;
    for (char& c : key) c = asciiLower(static_cast<unsigned char>(c));
    const auto [other, added] = seen.emplace(key, &variant);
    if (!added) {
      *error = "two change files make the variant " + name + ": " +
               platform::encodeUtf8(other->second->changeFile) + " and " + platform::encodeUtf8(variant.changeFile);
      return std::nullopt;
    }
  }
  std::vector<Variant> variants;
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (shard.takes(i)) variants.push_back(std::move(named[i].second));
  }
  return variants;
}

std::vector<Text> changeFilesIn(const Text& directory) {
  std::vector<Text> files;
  const std::optional<std::vector<platform::DirectoryEntry>> entries = platform::listDirectory(directory);
  if (!entries) return files;
  const Text folder = platform::withoutTrailingSeparator(directory);
  for (const platform::DirectoryEntry& entry : *entries) {
    if (!entry.directory && platform::hasExtension(entry.name, u".ini")) {
      files.push_back(folder + platform::kPathSeparator + entry.name);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace pendrok
