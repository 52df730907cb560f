#include "road/inplace/OwnChanges.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "settings/BrandPictures.h"
#include "settings/ClientSettings.h"
#include "settings/FileAccess.h"
#include "workspace/ResourceIndex.h"

namespace pendrok {

namespace {

constexpr std::string_view kResFolder = "res/";

std::string resourcePath(const ResourceFile& file) {
  return "res/" + platform::encodeUtf8(file.folder) + "/" + platform::encodeUtf8(file.name + file.extension);
}

// A relative UTF-8 path with '/' below `directory`, in the native form.
Text pathBelow(const Text& directory, std::string_view relative) {
  Text path = directory + platform::kPathSeparator + platform::decodeUtf8(relative);
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(directory.size()), path.end(), u'/', platform::kPathSeparator);
  return path;
}

std::optional<Bytes> contentOf(const Text& path) {
  if (!platform::isFile(path)) return std::nullopt;
  return platform::readWholeFile(path);
}

// Whether the two files hold the same bytes (two missing files do too).
bool sameContent(const Text& one, const Text& other) { return contentOf(one) == contentOf(other); }

// The scratch project: the kept originals in their places, and every folder
// of res/ that the unpack gave (a change looks for its density folders
// there). False when it could not be made.
bool makeScratch(const TreeChanges& tree, const Text& scratch) {
  if (!platform::removeDirectoryTree(scratch) || !platform::createDirectoryChain(scratch)) return false;
  for (const std::string& folder : tree.folders) {
    if (folder.starts_with(kResFolder) && !platform::createDirectoryChain(pathBelow(scratch, folder))) return false;
  }
  for (const std::string& name : tree.kept) {
    const Text target = pathBelow(scratch, name);
    if (!platform::createDirectoryChain(platform::directoryPart(target)) ||
        platform::copyFileReplacing(pathBelow(*tree.originals, name), target) != platform::FsStatus::Ok) {
      return false;
    }
  }
  return true;
}

// The settings outside assets/ whose values differ between the originals
// and the project.
ChangeSet differingSettings(const ClientSettings& originals, const ClientSettings& project) {
  ChangeSet changes;
  for (const SettingInfo& info : kSettingsTable) {
    if (writesOnlyAssets(info.change)) continue;
    const Text& then = originals.value(info.setting);
    const Text& now = project.value(info.setting);
    const bool differs = info.kind == SettingKind::Text ? then != now : !sameContent(then, now);
    if (differs) changes.ask(info.setting, now);
  }
  return changes;
}

// The scratch files that differ from the kept originals after the changes:
// changed, new or removed ones, sorted.
std::optional<std::set<std::string>> changedInScratch(const TreeChanges& tree, const Text& scratch) {
  const std::optional<std::vector<platform::FileBelow>> files = platform::filesBelow(scratch);
  if (!files) return std::nullopt;
  const std::set<std::string> kept(tree.kept.begin(), tree.kept.end());
  std::set<std::string> changed;
  std::set<std::string> present;
  for (const platform::FileBelow& file : *files) {
    const std::string name = platform::encodeUtf8(file.relative);
    present.insert(name);
    if (!kept.contains(name) || !sameContent(file.path, pathBelow(*tree.originals, name))) changed.insert(name);
  }
  for (const std::string& name : kept) {
    if (!present.contains(name)) changed.insert(name);
  }
  return changed;
}

}  // namespace

std::vector<std::string> ownChangeFiles(const ProjectLayout& project) {
  std::vector<std::string> files;
  auto add = [&files](std::string name) {
    if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(std::move(name));
  };
  for (const ProjectFile file : {ProjectFile::AndroidManifest, ProjectFile::ApktoolYml, ProjectFile::ConstantSmali,
                                 ProjectFile::NdlhApiCreatorSmali}) {
    add(packageEntryName(file));
  }
  const ResourceIndex index = ResourceIndex::of(project);
  for (const ResourceFile& file : index.files({u"values", u"strings"})) {
    if (file.isXml() && !file.isDirectory) add(resourcePath(file));
  }
  if (const auto folders = platform::listDirectory(index.resDirectory())) {
    for (const platform::DirectoryEntry& folder : *folders) {
      if (!folder.directory || (folder.name != u"xml" && !folder.name.starts_with(u"xml-"))) continue;
      const auto entries = platform::listDirectory(index.folderPath(folder.name));
      if (!entries) continue;
      for (const platform::DirectoryEntry& entry : *entries) {
        if (!entry.directory) add("res/" + platform::encodeUtf8(folder.name) + "/" + platform::encodeUtf8(entry.name));
      }
    }
  }
  const Text manifest = readTextFile(project.file(ProjectFile::AndroidManifest));
  std::vector<ResourceName> pictures{launcherIcon(manifest), loadingBackground()};
  if (std::optional<ResourceName> round = roundLauncherIcon(manifest)) pictures.push_back(*round);
  for (const ResourceName& resource : pictures) {
    for (const ResourceFile& file : index.files(resource)) {
      if (!file.isDirectory) add(resourcePath(file));
    }
  }
  return files;
}

Text ownChangesScratch(const ProjectLayout& project) {
  return project.projectDirectory() + platform::kPathSeparator + u"build" + platform::kPathSeparator +
         u"pendrok-own-changes";
}

bool asksCodeSettings(const ChangeSet& changes) {
  return asksInPlaceWriter(changes, InPlaceWriter::CodeConstant);
}

OwnChangesVerdict compareWithOwnChanges(const ProjectLayout& project) {
  OwnChangesVerdict verdict;
  std::optional<TreeChanges> tree = treeChangesSinceUnpack(project);
  if (!tree) return verdict;
  verdict.tree = std::move(*tree);
  const TreeChanges& changes = verdict.tree;
  std::set<std::string> outside;
  for (const std::vector<std::string>* list : {&changes.written, &changes.removed}) {
    for (const std::string& name : *list) {
      if (!name.starts_with("assets/")) outside.insert(name);
    }
  }
  verdict.changedOutsideAssets.assign(outside.begin(), outside.end());
  if (!changes.originals) return verdict;

  auto other = [&verdict](std::string file) {
    verdict.kind = OwnChangesVerdict::Kind::Other;
    verdict.file = std::move(file);
    return verdict;
  };
  // A changed file that no change writes needs no scratch copy to tell.
  const std::set<std::string> kept(changes.kept.begin(), changes.kept.end());
  for (const std::string& name : outside) {
    if (!kept.contains(name) && !name.starts_with(kResFolder)) return other(name);
  }

  const Text scratch = ownChangesScratch(project);
  struct ScratchRemoval {
    const Text& path;
    ~ScratchRemoval() { platform::removeDirectoryTree(path); }
  } removal{scratch};
  if (!makeScratch(changes, scratch)) {
    verdict.kind = OwnChangesVerdict::Kind::NoOriginals;
    return verdict;
  }
  const ProjectLayout scratchProject(scratch, project.apkFileName());
  const ClientSettings originals = readClientSettings(scratchProject);
  verdict.changes = differingSettings(originals, readClientSettings(project));
  const ChangeSetOutcome applied = applyChangeSet(scratchProject, originals, verdict.changes);
  const std::optional<std::set<std::string>> made = changedInScratch(changes, scratch);
  if (!made) {
    verdict.kind = OwnChangesVerdict::Kind::NoOriginals;
    return verdict;
  }
  // Both sets must be the same files, with the same bytes.
  std::set<std::string> all = outside;
  all.insert(made->begin(), made->end());
  for (const std::string& name : all) {
    if (!outside.contains(name) || !made->contains(name) ||
        !sameContent(pathBelow(project.projectDirectory(), name), pathBelow(scratch, name))) {
      return other(name);
    }
  }
  if (!applied.succeeded()) return other(outside.empty() ? std::string() : *outside.begin());
  verdict.kind = OwnChangesVerdict::Kind::OwnOnly;
  return verdict;
}

}  // namespace pendrok
