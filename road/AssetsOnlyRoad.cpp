#include "road/AssetsOnlyRoad.h"

#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "workspace/package/PackageCopy.h"
#include "workspace/package/ZipArchive.h"

namespace pendrok {

namespace {

bool writeCreatingDirectories(const Text& path, BytesView bytes) {
  const Text directory = platform::directoryPart(path);
  if (!directory.empty() && !platform::createDirectoryChain(directory)) return false;
  return platform::writeWholeFileAtomically(path, bytes);
}

// A fresh, empty project directory.
bool freshDirectory(const ProjectLayout& project) {
  return platform::removeDirectoryTree(project.projectDirectory()) &&
         platform::createDirectoryChain(project.projectDirectory());
}

}  // namespace

const std::vector<ProjectFile>& assetsOnlyFiles() {
  static const std::vector<ProjectFile> files{ProjectFile::AutoUpdateIni, ProjectFile::MyUpdateIni,
                                              ProjectFile::VersionDat, ProjectFile::LoginVideo};
  return files;
}

std::string packageEntryName(ProjectFile file) {
  const Text relative = relativeProjectPath(file, u'/');
  return platform::encodeUtf8(relative.substr(relative.starts_with(u'/') ? 1 : 0));
}

ZipOutcome extractAssetFiles(const Text& apkPath, const ProjectLayout& project) {
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(apkPath, why);
  if (!archive) return why;
  if (!freshDirectory(project)) return {ZipProblem::CannotWrite, {}};
  for (const ProjectFile file : assetsOnlyFiles()) {
    const std::string name = packageEntryName(file);
    for (const ZipEntry& entry : archive->entries()) {
      if (entry.name != name) continue;
      const std::optional<Bytes> content = archive->content(entry);
      if (!content) return {ZipProblem::Damaged, name};
      if (!writeCreatingDirectories(project.file(file), *content)) return {ZipProblem::CannotWrite, name};
      break;
    }
  }
  return {};
}

bool copyAssetFiles(const Text& unpackedDirectory, const ProjectLayout& project) {
  if (!freshDirectory(project)) return false;
  for (const ProjectFile file : assetsOnlyFiles()) {
    const Text source = projectPath(unpackedDirectory, file);
    if (!platform::isFile(source)) continue;
    const Text target = project.file(file);
    if (!platform::createDirectoryChain(platform::directoryPart(target))) return false;
    if (platform::copyFileReplacing(source, target) != platform::FsStatus::Ok) return false;
  }
  return true;
}

ZipOutcome assembleAssetsOnly(const Text& apkPath, const ProjectLayout& project, const ChangeSet& changes) {
  PackageCopyPlan plan;
  plan.leaveOut = [](const ZipEntry& entry) { return isSignatureEntry(entry.name); };
  for (std::size_t index = 0; index < kSettingChangeCount; ++index) {
    const auto change = static_cast<SettingChange>(index);
    if (!changes.asks(change)) continue;
    for (const ProjectFile file : assetFilesWrittenBy(change)) {
      const std::string name = packageEntryName(file);
      bool listed = false;
      for (const StoredFileEntry& stored : plan.storedFiles) listed = listed || stored.name == name;
      if (!listed && platform::isFile(project.file(file))) plan.storedFiles.push_back({name, project.file(file)});
    }
  }
  if (!platform::createDirectoryChain(platform::withoutTrailingSeparator(project.distDirectory()))) {
    return {ZipProblem::CannotWrite, {}};
  }
  return copyPackage(apkPath, project.buildOutput(), plan);
}

std::optional<RoadOutcome> repackAssetsOnly(const JobContext& context, const Text& apkPath,
                                            const ProjectLayout& project, const ClientSettings& current,
                                            const ChangeSet& changes, const SigningKey& key) {
  RoadOutcome outcome;
  if (!applyStep(context.log, project, current, changes).succeeded()) {
    outcome.failedStep = RoadStep::Changes;
    return outcome;
  }
  context.log.append(Text(kAssetsOnlyRoadLine));
  const ZipOutcome assembled = assembleAssetsOnly(apkPath, project, changes);
  if (!assembled.ok()) {
    context.log.append(u"\r\n无法直接重组安装包：" + describeZipOutcome(assembled) + u"，改用apktool\r\n");
    return std::nullopt;
  }
  outcome.signing = signStep(context, project, key);
  if (*outcome.signing != SignStepResult::Signed) outcome.failedStep = RoadStep::Sign;
  return outcome;
}

}  // namespace pendrok
