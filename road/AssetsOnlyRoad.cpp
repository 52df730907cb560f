#include "road/AssetsOnlyRoad.h"

#include <algorithm>
#include <set>

#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "road/ProjectRoad.h"
#include "road/WriteFailure.h"
#include "workspace/ProjectState.h"
#include "workspace/UnpackRecord.h"
#include "package/PackageCopy.h"
#include "package/ZipArchive.h"

namespace pendrok {

namespace {

// The parent directories are made here because freshDirectory leaves only the project's root.
bool writeCreatingDirectories(const Text& path, BytesView bytes) {
  const Text directory = platform::directoryPart(path);
  if (!directory.empty() && !platform::createDirectoryChain(directory)) return false;
  return platform::writeWholeFileAtomically(path, bytes);
}

}  // namespace

void logFullRoadInstead(JobLog& log, const ZipOutcome& why) {
  log.append(u"\r\n无法直接重组安装包：" + describeZipOutcome(why) + u"，改用apktool\r\n");
}

const std::vector<ProjectFile>& assetsOnlyFiles() {
  // Every file that some change writes under assets/: the settings reader
  // finds those settings in the same files.
  static const std::vector<ProjectFile> files = [] {
    std::vector<ProjectFile> all;
    // The cast relies on the SettingChange values running from 0 to kSettingChangeCount - 1
    // without gaps.
    for (std::size_t index = 0; index < kSettingChangeCount; ++index) {
      for (const ProjectFile file : assetFilesWrittenBy(static_cast<SettingChange>(index))) {
        // A file written by several changes is listed once, at its first place, so it is extracted
        // or copied once.
        if (std::find(all.begin(), all.end(), file) == all.end()) all.push_back(file);
      }
    }
    return all;
  }();
  return files;
}

ZipOutcome extractAssetFiles(const Text& apkPath, const ProjectLayout& project) {
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(apkPath, why);
  if (!archive) return why;
  if (!makeRebrandWork(project)) return {ZipProblem::CannotWrite, {}};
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
  if (!makeRebrandWork(project)) return false;
  for (const ProjectFile file : assetsOnlyFiles()) {
    const Text source = projectPath(unpackedDirectory, file);
    if (!platform::isFile(source)) continue;
    const Text target = project.file(file);
    if (!platform::createDirectoryChain(platform::directoryPart(target))) return false;
    if (platform::copyFileReplacing(source, target) != platform::FsStatus::Ok) return false;
  }
  return true;
}

namespace {

// dist/<package> made from `apkPath`: the stored files in their entries'
// places, the old signature and the entries named in `removed` left out.
ZipOutcome assemble(const Text& apkPath, const ProjectLayout& project, PackageCopyPlan plan,
                    const std::vector<std::string>& removed = {}) {
  // The filter owns its set of names, so it does not depend on the caller's vector, and it
  // replaces any leaveOut already in the plan. The old signature has to go because it does not
  // cover the changed entries.
  plan.leaveOut = [removed = std::set<std::string>(removed.begin(), removed.end())](const ZipEntry& entry) {
    return isSignatureEntry(entry.name) || removed.contains(entry.name);
  };
  if (!platform::createDirectoryChain(platform::withoutTrailingSeparator(project.distDirectory()))) {
    return {ZipProblem::CannotWrite, {}};
  }
  return copyPackage(apkPath, project.buildOutput(), plan);
}

}  // namespace

ZipOutcome assembleAssetsOnly(const Text& apkPath, const ProjectLayout& project, const ChangeSetOutcome& applied,
                              std::function<bool()> stopped) {
  PackageCopyPlan plan;
  plan.stopped = std::move(stopped);
  for (const ProjectFile file : applied.writtenAssetFiles()) {
    if (platform::isFile(project.file(file))) plan.storedFiles.push_back({packageEntryName(file), project.file(file)});
  }
  return assemble(apkPath, project, std::move(plan));
}

RoadResult buildFromUnpackedPackage(const JobContext& context, const ProjectLayout& project) {
  const std::optional<AssetChanges> changes = changesSinceUnpack(project);
  if (!changes) return RoadResult::gaveWay();
  PackageCopyPlan plan;
  for (const std::string& name : changes->written) {
    Text path = project.projectDirectory() + u'/' + platform::decodeUtf8(name);
    std::replace(path.begin(), path.end(), u'/', platform::kPathSeparator);
    plan.storedFiles.push_back({name, std::move(path)});
  }
  context.log.append(Text(kAssetsOnlyRoadLine));
  const ZipOutcome assembled = assemble(changes->packagePath, project, std::move(plan), changes->removed);
  if (!assembled.ok()) {
    logFullRoadInstead(context.log, assembled);
    return RoadResult::gaveWay();
  }
  context.log.append(u"\r\n==========完成==========\r\n");
  return RoadOutcome{};
}

RoadResult repackAssetsOnly(const JobContext& context, const Text& apkPath, const ProjectLayout& project,
                            const ClientSettings& current, const ChangeSet& changes, const SigningKey& key,
                            KeystoreInAdvance* keystore, const StepListener& onStep) {
  RoadOutcome outcome;
  if (onStep) onStep(RoadStep::Changes);
  const ChangeSetOutcome applied = applyStep(context.log, project, current, changes);
  if (!applied.succeeded() || jobCancelled(context)) {
    outcome.failedStep = RoadStep::Changes;
    return outcome;
  }
  context.log.append(Text(kAssetsOnlyRoadLine));
  const ZipOutcome assembled =
      assembleAssetsOnly(apkPath, project, applied, [&context] { return jobCancelled(context); });
  if (assembled.problem == ZipProblem::Stopped) {
    context.log.appendFailure(cancelledLine(Text(roadStepTitle(RoadStep::Build))));
    outcome.failedStep = RoadStep::Build;
    return outcome;
  }
  if (isWriteFailure(assembled)) {
    logWriteFailure(context.log, project.buildOutput(), assembled);
    outcome.failedStep = RoadStep::Build;
    return outcome;
  }
  if (!assembled.ok()) {
    logFullRoadInstead(context.log, assembled);
    return std::nullopt;
  }
  // No unpack record here: the package it was made from is `apkPath`.
  if (onStep) onStep(RoadStep::Sign);
  outcome.signing = signStep(context, project, key, keystore, variantOrigin(changes, apkPath));
  outcome.failedStep = failedStepOf(*outcome.signing);
  return outcome;
}

}  // namespace pendrok
