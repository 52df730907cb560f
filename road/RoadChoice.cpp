#include "road/RoadChoice.h"

#include <algorithm>

#include "platform/CodePages.h"
#include "road/AssetsOnlyRoad.h"
#include "road/inplace/BinaryRoad.h"
#include "road/inplace/InPlaceBuild.h"
#include "road/inplace/OwnChanges.h"
#include "road/SetAsideAssets.h"
#include "road/split/SplitSetRoad.h"
#include "road/UsablePackage.h"
#include "road/WriteFailure.h"

namespace pendrok {

RoadChoice chooseRoads(const ChangeSet& changes, RoadSource source,
                       const std::array<ChangeInfo, kSettingChangeCount>& rows) {
  bool asked = false;
  bool assetsAlone = true;
  bool inPlace = true;
  RoadChoice choice;
  for (const ChangeInfo& row : rows) {
    if (!changes.asks(row.change)) continue;
    asked = true;
    if (row.writes != kWritesAssets) assetsAlone = false;
    switch (row.inPlace) {
      case InPlaceWriter::ApktoolOnly:
        inPlace = false;
        if (choice.apktoolOnly.empty()) choice.apktoolOnly = row.apktoolOnly;
        break;
      case InPlaceWriter::CodeConstant:
        // A project's build edits no code in place: apktool builds what changed there.
        if (source == RoadSource::UnpackedProject) inPlace = false;
        break;
      case InPlaceWriter::AssetFiles:
      case InPlaceWriter::Identity:
      case InPlaceWriter::LauncherIcon:
      case InPlaceWriter::LoadingBackground:
        break;
    }
  }
  if (asked && assetsAlone) {
    choice.roads = {Road::AssetsOnly, Road::Apktool};
  } else if (inPlace) {
    choice.roads = {Road::InPlace, Road::Apktool};
  } else {
    choice.roads = {Road::Apktool};
  }
  return choice;
}

void logApktoolOnly(JobLog& log, const RoadChoice& choice) {
  if (!choice.apktoolOnly.empty()) logBinaryRoadRefused(log, choice.apktoolOnly);
}

namespace {

bool isCode(const std::string& file) { return file.starts_with("smali"); }

// The line of a build that apktool makes because of `file`.
void logApktoolRoad(JobLog& log, const std::string& file) {
  const Text name = platform::decodeUtf8(file);
  log.append(isCode(file) ? u"\r\n项目中的代码有改动（" + name + u"），由apktool编译\r\n"
                          : u"\r\n项目中有Pendrok以外的改动（" + name + u"），由apktool编译\r\n");
}

// After apktool's build failed: the road that makes the same settings
// without apktool, when there is one.
void logRoadWithoutApktool(JobLog& log, const OwnChangesVerdict& verdict) {
  if (verdict.kind == OwnChangesVerdict::Kind::NoOriginals || asksCodeSettings(verdict.changes)) return;
  if (chooseRoads(verdict.changes).first() == Road::Apktool) return;
  Text line = u"\r\napktool未能编译此项目；项目中设置的改动可不经apktool直接写入原安装包：pendrok-cli rebrand " +
              verdict.tree.packagePath + u" <改动文件>";
  if (verdict.kind == OwnChangesVerdict::Kind::Other) {
    line += u"（" + platform::decodeUtf8(verdict.file) + u"等Pendrok以外的改动不在其中）";
  }
  log.append(line + u"\r\n");
}

}  // namespace

ToolOutcome buildStep(const JobContext& context, const ProjectLayout& project) {
  context.log.append(u"\r\n开始编译……\r\n");
  // A project changed only under assets/ since its unpack is the package it
  // came from with those files: no apktool.
  if (buildFromUnpackedPackage(context, project).tookThePackage()) return {true, true, false};
  // A project changed elsewhere only by Pendrok's own changes is that
  // package with the same changes made in place, when the choice allows it.
  const OwnChangesVerdict verdict = compareWithOwnChanges(project);
  if (verdict.kind == OwnChangesVerdict::Kind::Other) {
    logApktoolRoad(context.log, verdict.file);
  } else if (verdict.kind == OwnChangesVerdict::Kind::OwnOnly && !verdict.changedOutsideAssets.empty()) {
    const RoadChoice choice = chooseRoads(verdict.changes, RoadSource::UnpackedProject);
    if (choice.first() == Road::InPlace) {
      const RoadResult built = buildInPlace(context, project, verdict);
      if (built.tookThePackage()) {
        if (built.outcome().succeeded()) return {true, true, false};
        context.log.appendFailure(u"\r\n编译失败\r\n");
        return {};
      }
    } else if (const auto code = std::find_if(verdict.changedOutsideAssets.begin(),
                                              verdict.changedOutsideAssets.end(), isCode);
               code != verdict.changedOutsideAssets.end()) {
      logApktoolRoad(context.log, *code);
    } else {
      logApktoolOnly(context.log, choice);
    }
  }
  // apktool builds only what the assets its unpack set aside can join, which
  // then go back into the package.
  ToolOutcome outcome = setAsideAssetsAvailable(context, project) ? buildPackage(context, project) : ToolOutcome{};
  if (outcome.succeeded && !addSetAsideAssets(context, project)) outcome.succeeded = false;
  if (!outcome.succeeded && !outcome.endedEarly) {
    context.log.appendFailure(u"\r\n编译失败\r\n");
    if (outcome.ran) logRoadWithoutApktool(context.log, verdict);
  }
  return outcome;
}

RoadResult repackWithChanges(const JobContext& context, const ProjectLayout& project, const ClientSettings& current,
                             const ChangeSet& changes, const SigningKey& key, KeystoreInAdvance* keystore,
                             const StepListener& onStep) {
  auto begin = [&](RoadStep step) {
    if (onStep) onStep(step);
  };
  RoadOutcome outcome;
  begin(RoadStep::Changes);
  if (!applyStep(context.log, project, current, changes).succeeded()) {
    outcome.failedStep = RoadStep::Changes;
    return outcome;
  }
  begin(RoadStep::Build);
  if (!buildStep(context, project).succeeded) {
    outcome.failedStep = RoadStep::Build;
    return outcome;
  }
  begin(RoadStep::Sign);
  outcome.signing = signStep(context, project, key, keystore, variantOrigin(changes));
  outcome.failedStep = failedStepOf(*outcome.signing);
  return outcome;
}

RoadOutcome rebrandPackage(const JobContext& context, const Text& apkPath, const ProjectLayout& project,
                           const ChangeSet& changes, const SigningKey& key) {
  // A split set takes the one road that can make it.
  if (splitSetKindOf(apkPath)) return rebrandSplitSet(context, apkPath, project, changes, key);
  // Nothing starts (not even the keystore) on a package no road can use.
  if (!usablePackage(context.log, apkPath)) return {RoadStep::Unpack, std::nullopt};
  KeystoreInAdvance keystore(context, key);
  const RoadChoice choice = chooseRoads(changes);
  logApktoolOnly(context.log, choice);
  // The package edited in place, when its manifest and table can be read.
  if (choice.first() == Road::InPlace) {
    const RoadResult result = rebrandInPlace(context, apkPath, project, changes, key, &keystore);
    if (result.tookThePackage()) return result.outcome();
  }
  // Changes that write only assets: the package made from the original one.
  std::optional<Road> prepared = prepareClient(context, apkPath, project, choice.first());
  if (prepared == Road::AssetsOnly) {
    const RoadResult result =
        repackAssetsOnly(context, apkPath, project, readClientSettings(project), changes, key, &keystore);
    if (result.tookThePackage()) return result.outcome();
    prepared = prepareClient(context, apkPath, project, Road::Apktool);
  }
  // apktool's road, which every change can take.
  if (!prepared) return {RoadStep::Unpack, std::nullopt};
  return repackWithChanges(context, project, readClientSettings(project), changes, key, &keystore).outcome();
}

std::optional<Road> prepareClient(const JobContext& context, const Text& apkPath, const ProjectLayout& project,
                                  Road road) {
  if (road == Road::AssetsOnly) {
    const ZipOutcome extracted = extractAssetFiles(apkPath, project);
    if (extracted.ok()) return Road::AssetsOnly;
    // apktool's unpack would write to the same place.
    if (isWriteFailure(extracted)) {
      context.log.appendFailure(u"\r\n无法写入项目目录：" + extractionTarget(project, extracted) + u"\r\n");
      return std::nullopt;
    }
    logFullRoadInstead(context.log, extracted);
  }
  if (!unpackSettingAssetsAside(context, apkPath, project).succeeded) return std::nullopt;
  return Road::Apktool;
}

}  // namespace pendrok
