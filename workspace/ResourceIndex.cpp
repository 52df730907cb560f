#include "workspace/ResourceIndex.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/Files.h"

namespace pendrok {

namespace {

// The folder's type: the part before its first '-'.
TextView folderType(TextView folder) { return folder.substr(0, folder.find(u'-')); }

bool isDigits(TextView text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// The density of one qualifier, or nullopt when it is no density.
std::optional<int> qualifierDensity(TextView qualifier) {
  static constexpr std::array<std::pair<std::u16string_view, int>, 9> kNamed{{
      {u"ldpi", 120}, {u"mdpi", 160}, {u"tvdpi", 213}, {u"hdpi", 240}, {u"xhdpi", 320},
      {u"xxhdpi", 480}, {u"xxxhdpi", 640}, {u"nodpi", 0}, {u"anydpi", 0},
  }};
  for (const auto& [name, dpi] : kNamed) {
    if (qualifier == name) return dpi;
  }
  // The length check rejects a bare "dpi", which has no number before it.
  if (qualifier.size() > 3 && qualifier.ends_with(u"dpi") && isDigits(qualifier.substr(0, qualifier.size() - 3))) {
    int dpi = 0;
    // The cap is applied after each digit, so a long number cannot overflow: the product stays
    // near 1000000. "420dpi" goes 4, 42, 420.
    for (char16_t c : qualifier.substr(0, qualifier.size() - 3)) dpi = std::min(dpi * 10 + (c - u'0'), 100000);
    return dpi;
  }
  return std::nullopt;
}

// The qualifiers of a folder, each without its '-'.
std::vector<TextView> qualifiersOf(TextView folder) {
  // The views point into the folder's characters, which must outlive the result.
  // "drawable-hdpi-v4" gives "hdpi" and "v4".
  std::vector<TextView> qualifiers;
  std::size_t at = folder.find(u'-');
  while (at != TextView::npos) {
    const std::size_t next = folder.find(u'-', at + 1);
    qualifiers.push_back(folder.substr(at + 1, next == TextView::npos ? TextView::npos : next - at - 1));
    at = next;
  }
  return qualifiers;
}

}  // namespace

std::optional<ResourceName> parseResourceReference(TextView reference) {
  if (!reference.starts_with(u'@')) return std::nullopt;
  const std::size_t slash = reference.find(u'/');
  // Both parts must be non-empty: "@/x" and "@drawable/" are refused. Only the first slash splits,
  // so later ones stay in the name.
  if (slash == TextView::npos || slash == 1 || slash + 1 == reference.size()) return std::nullopt;
  return ResourceName{Text(reference.substr(1, slash - 1)), Text(reference.substr(slash + 1))};
}

int folderDensity(TextView folder) {
  for (TextView qualifier : qualifiersOf(folder)) {
    if (auto dpi = qualifierDensity(qualifier)) return *dpi;
  }
  return 160;
}

Text folderConfiguration(TextView folder) {
  const std::vector<TextView> qualifiers = qualifiersOf(folder);
  const bool hasDensity = std::any_of(qualifiers.begin(), qualifiers.end(),
                                      [](TextView q) { return qualifierDensity(q).has_value(); });
  // Without a density the suffix is kept: "drawable-v4" stays itself.
  if (hasDensity && folder.ends_with(u"-v4")) folder.remove_suffix(3);
  return Text(folder);
}

bool isPictureExtension(TextView extension) {
  static constexpr std::array<std::u16string_view, 6> kPictures{u".png", u".jpg", u".jpeg",
                                                               u".gif", u".webp", u".bmp"};
  return std::any_of(kPictures.begin(), kPictures.end(),
                     [extension](std::u16string_view picture) { return extension.ends_with(picture); });
}

bool ResourceFile::isPicture() const { return isPictureExtension(extension); }

ResourceIndex ResourceIndex::of(const ProjectLayout& project) {
  ResourceIndex index;
  if (project.empty()) return index;
  index.res_ = project.projectDirectory() + platform::kPathSeparator + u"res";
  const auto folders = platform::listDirectory(index.res_);
  if (!folders) return index;
  for (const platform::DirectoryEntry& folder : *folders) {
    if (!folder.directory) continue;
    // Recorded before its files are listed, so a folder that is empty or cannot be read is still
    // found by folderLike.
    index.folders_.push_back(folder.name);
    const Text folderPath = index.folderPath(folder.name);
    const auto entries = platform::listDirectory(folderPath);
    if (!entries) continue;
    for (const platform::DirectoryEntry& entry : *entries) {
      // The first dot splits, so "bg.9.png" becomes "bg" and ".9.png". A name without a dot is
      // kept whole with an empty extension, and one starting with a dot is skipped, as its
      // resource name would be empty.
      const std::size_t dot = entry.name.find(u'.');
      if (dot == 0) continue;
      ResourceFile file;
      file.folder = folder.name;
      file.name = entry.name.substr(0, dot);
      if (dot != Text::npos) file.extension = entry.name.substr(dot);
      file.path = folderPath + platform::kPathSeparator + entry.name;
      file.isDirectory = entry.directory;
      index.files_.push_back(std::move(file));
    }
  }
  return index;
}

std::vector<ResourceFile> ResourceIndex::files(const ResourceName& resource) const {
  std::vector<ResourceFile> found;
  for (const ResourceFile& file : files_) {
    if (file.name == resource.name && folderType(file.folder) == resource.type) found.push_back(file);
  }
  return found;
}

std::optional<Text> ResourceIndex::folderLike(TextView folder) const {
  const Text wanted = folderConfiguration(folder);
  // When two folders share a configuration, the one listed first wins.
  for (const Text& existing : folders_) {
    if (folderConfiguration(existing) == wanted) return existing;
  }
  return std::nullopt;
}

Text ResourceIndex::folderPath(TextView folder) const { return res_ + platform::kPathSeparator + Text(folder); }

}  // namespace pendrok
