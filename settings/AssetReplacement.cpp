// Replacing the launcher icon, the loading background and the login video by
// the files the operator picked.
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "platform/Files.h"
#include "settings/BrandPictures.h"
#include "settings/FileAccess.h"
#include "settings/SettingChanges.h"

namespace pendrok {

namespace {

// The picked file's bytes, read before anything is written: the picture may
// be one of the files that the change replaces or removes.
std::optional<Bytes> pickedBytes(const ProjectLayout& project, const Text& source) {
  if (project.empty() || source.empty()) return std::nullopt;
  return platform::readWholeFile(source);
}

// Writes the picture over every picture file of the resource (as
// <name>.png, removing a variant of another extension), or into the
// fallback density folders when it has none. False when a write fails.
bool replacePictures(const ResourceIndex& index, const ResourceName& resource, BytesView picture,
                     std::span<const TextView> fallbackDensities) {
  bool written = true;
  bool anyPicture = false;
  for (const ResourceFile& file : index.files(resource)) {
    if (!file.isPicture()) continue;
    anyPicture = true;
    const Text target = index.folderPath(file.folder) + platform::kPathSeparator + file.name + u".png";
    if (!platform::writeWholeFileAtomically(target, picture)) {
      written = false;
      continue;
    }
    if (target != file.path && !platform::removeFile(file.path)) written = false;
  }
  if (anyPicture) return written;
  for (TextView density : fallbackDensities) {
    const Text plain = resource.type + u"-" + Text(density);
    const Text folder = index.folderPath(index.folderLike(plain).value_or(plain));
    written = platform::createDirectoryChain(folder) &&
              platform::writeWholeFileAtomically(folder + platform::kPathSeparator + resource.name + u".png", picture) &&
              written;
  }
  return written;
}

// Removes the XML variants of a resource; their names, relative to res/, join `removed`.
bool removeXmlVariants(const ResourceIndex& index, const ResourceName& resource, std::vector<Text>& removed) {
  bool all = true;
  for (const ResourceFile& file : index.files(resource)) {
    if (!file.isXml() || file.isDirectory) continue;
    if (platform::removeFile(file.path)) {
      removed.push_back(file.folder + u"/" + file.name + file.extension);
    } else {
      all = false;
    }
  }
  return all;
}

constexpr std::array<TextView, 6> kIconDensities{u"hdpi", u"ldpi", u"mdpi", u"xhdpi", u"xxhdpi", u"xxxhdpi"};
constexpr std::array<TextView, 1> kBackgroundDensities{u"mdpi"};

}  // namespace

IconOutcome replaceIcon(const ProjectLayout& project, const Text& picture) {
  IconOutcome result;
  const std::optional<Bytes> bytes = pickedBytes(project, picture);
  if (!bytes) {
    result.outcome = {ChangeStatus::MissingFile};
    return result;
  }
  const Text manifest = readTextFile(project.file(ProjectFile::AndroidManifest));
  const ResourceIndex index = ResourceIndex::of(project);
  std::vector<ResourceName> icons{launcherIcon(manifest)};
  if (auto round = roundLauncherIcon(manifest)) icons.push_back(*round);

  bool written = true;
  for (const ResourceName& icon : icons) written = replacePictures(index, icon, *bytes, kIconDensities) && written;
  // Only once the pictures stand: the resource must not lose its last file.
  if (written) {
    for (const ResourceName& icon : icons) written = removeXmlVariants(index, icon, result.removedXml) && written;
  }
  result.outcome = written ? kChanged : ChangeOutcome{ChangeStatus::WriteFailed};
  return result;
}

ChangeOutcome replaceBackground(const ProjectLayout& project, const Text& picture) {
  const std::optional<Bytes> bytes = pickedBytes(project, picture);
  if (!bytes) return {ChangeStatus::MissingFile};
  const ResourceIndex index = ResourceIndex::of(project);
  bool written = replacePictures(index, loadingBackground(), *bytes, kBackgroundDensities);
  // As for the icon: an XML variant would show in place of the new picture.
  std::vector<Text> removed;
  if (written) written = removeXmlVariants(index, loadingBackground(), removed);
  return written ? kChanged : ChangeOutcome{ChangeStatus::WriteFailed};
}

ChangeOutcome replaceLoginVideo(const ProjectLayout& project, const Text& video) {
  if (project.empty() || video.empty()) return {ChangeStatus::MissingFile};
  if (copyFileCreatingDirectories(video, project.file(ProjectFile::LoginVideo))) return kChanged;
  return {fileExists(video) ? ChangeStatus::WriteFailed : ChangeStatus::MissingFile};
}

}  // namespace pendrok
