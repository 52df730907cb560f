// Replacing the launcher icon, the loading background and the login video by
// the files the operator picked.
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "platform/Files.h"
#include "settings/BrandPictures.h"
#include "settings/FileAccess.h"
#include "settings/PictureFile.h"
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
// fallback density folders when it has none. False when a write fails;
// `failed` then names the first file that could not be written or removed.
bool replacePictures(const ResourceIndex& index, const ResourceName& resource, BytesView picture,
                     std::span<const TextView> fallbackDensities, Text& failed) {
  bool written = true;
  auto fail = [&](const Text& path) {
    if (written && failed.empty()) failed = path;
    written = false;
  };
  bool anyPicture = false;
  for (const ResourceFile& file : index.files(resource)) {
    if (!file.isPicture()) continue;
    anyPicture = true;
    const Text target = index.folderPath(file.folder) + platform::kPathSeparator + file.name + u".png";
    if (!platform::writeWholeFileAtomically(target, picture)) {
      fail(target);
      continue;
    }
    if (target != file.path && !platform::removeFile(file.path)) fail(file.path);
  }
  if (anyPicture) return written;
  for (TextView density : fallbackDensities) {
    const Text plain = resource.type + u"-" + Text(density);
    const Text folder = index.folderPath(index.folderLike(plain).value_or(plain));
    const Text target = folder + platform::kPathSeparator + resource.name + u".png";
    if (!platform::createDirectoryChain(folder) || !platform::writeWholeFileAtomically(target, picture)) fail(target);
  }
  return written;
}

// Removes the XML variants of a resource; their names, relative to res/, join
// `removed`, and the first that stays is `failed`.
bool removeXmlVariants(const ResourceIndex& index, const ResourceName& resource, std::vector<Text>& removed,
                       Text& failed) {
  bool all = true;
  for (const ResourceFile& file : index.files(resource)) {
    if (!file.isXml() || file.isDirectory) continue;
    if (platform::removeFile(file.path)) {
      removed.push_back(file.folder + u"/" + file.name + file.extension);
    } else {
      if (all && failed.empty()) failed = file.path;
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
    result.outcome = missingFile(picture);
    return result;
  }
  if (!isPicture(picture)) {
    result.outcome = refusedValue(ChangeCause::NotAPicture, picture);
    return result;
  }
  const Text manifest = readTextFile(project.file(ProjectFile::AndroidManifest));
  const ResourceIndex index = ResourceIndex::of(project);
  std::vector<ResourceName> icons{launcherIcon(manifest)};
  if (auto round = roundLauncherIcon(manifest)) icons.push_back(*round);

  bool written = true;
  Text failed;
  for (const ResourceName& icon : icons) {
    written = replacePictures(index, icon, *bytes, kIconDensities, failed) && written;
  }
  // Only once the pictures stand: the resource must not lose its last file.
  if (written) {
    for (const ResourceName& icon : icons) {
      written = removeXmlVariants(index, icon, result.removedXml, failed) && written;
    }
  }
  result.outcome = written ? kChanged : writeFailed(failed);
  return result;
}

ChangeOutcome replaceBackground(const ProjectLayout& project, const Text& picture) {
  const std::optional<Bytes> bytes = pickedBytes(project, picture);
  if (!bytes) return missingFile(picture);
  if (!isPicture(picture)) return refusedValue(ChangeCause::NotAPicture, picture);
  const ResourceIndex index = ResourceIndex::of(project);
  Text failed;
  bool written = replacePictures(index, loadingBackground(), *bytes, kBackgroundDensities, failed);
  // As for the icon: an XML variant would show in place of the new picture.
  std::vector<Text> removed;
  if (written) written = removeXmlVariants(index, loadingBackground(), removed, failed);
  return written ? kChanged : writeFailed(failed);
}

ChangeOutcome replaceLoginVideo(const ProjectLayout& project, const Text& video) {
  if (project.empty() || video.empty()) return missingFile(video);
  if (copyFileCreatingDirectories(video, project.file(ProjectFile::LoginVideo))) return kChanged;
  return fileExists(video) ? writeFailed(project.file(ProjectFile::LoginVideo)) : missingFile(video);
}

}  // namespace pendrok
