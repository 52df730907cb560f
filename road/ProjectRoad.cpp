#include "road/ProjectRoad.h"

#include <algorithm>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "road/AssetsOnlyRoad.h"
#include "road/BinaryRoad.h"
#include "road/ChangeReport.h"
#include "road/InPlaceBuild.h"
#include "road/OwnChanges.h"
#include "road/SetAsideAssets.h"
#include "road/UsablePackage.h"
#include "workspace/UnpackRecord.h"

namespace pendrok {

ToolOutcome unpackStep(const JobContext& context, const Text& apkPath, const ProjectLayout& project) {
  context.log.append(u"\r\n开始反编译……\r\n");
  // A package apktool cannot read is named with its damage, before java starts.
  if (!usablePackage(context.log, apkPath)) {
    context.log.appendFailure(u"\r\n反编译失败\r\n");
    return {};
  }
  const ToolOutcome outcome = unpackPackage(context, apkPath, project);
  // What the build compares the project with, to tell whether it needs apktool.
  // The files Pendrok's changes write are kept as they were, to tell those
  // changes from any other edit.
  if (outcome.succeeded) writeUnpackRecord(apkPath, project, UnpackedAssets::All, ownChangeFiles(project));
  return outcome;
}

ChangeSetOutcome applyStep(JobLog& log, const ProjectLayout& project, const ClientSettings& current,
                           const ChangeSet& changes) {
  ChangeSetOutcome outcome = applyChangeSet(project, current, changes);
  reportChangeSet(log, outcome);
  return outcome;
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
  if (buildFromUnpackedPackage(context, project)) return {true, true, false};
  // A project changed elsewhere only by Pendrok's own changes is that
  // package with the same changes made in place.
  const OwnChangesVerdict verdict = compareWithOwnChanges(project);
  if (verdict.kind == OwnChangesVerdict::Kind::Other) {
    logApktoolRoad(context.log, verdict.file);
  } else if (verdict.kind == OwnChangesVerdict::Kind::OwnOnly && !verdict.changedOutsideAssets.empty()) {
    const auto code = std::find_if(verdict.changedOutsideAssets.begin(), verdict.changedOutsideAssets.end(), isCode);
    if (asksCodeSettings(verdict.changes) && code != verdict.changedOutsideAssets.end()) {
      logApktoolRoad(context.log, *code);
    } else {
      switch (buildInPlace(context, project, verdict)) {
        case InPlaceBuild::Built:
          return {true, true, false};
        case InPlaceBuild::Failed:
          context.log.appendFailure(u"\r\n编译失败\r\n");
          return {};
        case InPlaceBuild::NotThisRoad:
          break;
      }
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

VariantOrigin variantOrigin(const ChangeSet& changes, std::optional<Text> original) {
  return {std::move(original),
          {changes.asked(Setting::AppName), changes.asked(Setting::PackageName), changes.asked(Setting::Icon),
           changes.asked(Setting::Background)}};
}

SignStepResult signStep(const JobContext& context, const ProjectLayout& project, const SigningKey& key,
                        KeystoreInAdvance* keystore, const VariantOrigin& origin) {
  if (!(keystore ? keystore->finish(context.log) : ensureKeystore(context, key))) return SignStepResult::NoKeystore;
  context.log.append(u"\r\n开始急速签名……\r\n");
  switch (signPackage(context, project, key)) {
    case SigningResult::Signed:
      return checkStep(context, project.signedOutput(), project, origin) ? SignStepResult::Signed
                                                                          : SignStepResult::CheckFailed;
    case SigningResult::MissingBuildOutput:
      return SignStepResult::MissingBuildOutput;
    default:
      return SignStepResult::Failed;
  }
}

bool checkStep(const JobContext& context, const Text& signedPackage, const ProjectLayout& project,
               const VariantOrigin& origin) {
  const std::optional<Text> original = origin.original ? origin.original : unpackedPackage(project);
  if (!original || !platform::isFile(*original)) {
    context.log.append(u"\r\n未检查：找不到反编译时的原安装包" + (original ? u"：" + *original : Text()) + u"\r\n");
    return true;
  }
  const SignatureVerifier verifiedBySigning = [](const Text&) -> std::optional<Text> { return std::nullopt; };
  const std::vector<Text> findings = checkVariant(signedPackage, *original, origin.expected, verifiedBySigning);
  if (findings.empty()) {
    context.log.append(u"\r\n检查通过\r\n");
    return true;
  }
  Text lines = u"\r\n检查未通过：\r\n";
  for (const Text& finding : findings) lines += finding + u"\r\n";
  context.log.appendFailure(lines);
  return false;
}

std::optional<RoadStep> failedStepOf(SignStepResult result) {
  switch (result) {
    case SignStepResult::Signed:
      return std::nullopt;
    case SignStepResult::CheckFailed:
      return RoadStep::Check;
    case SignStepResult::NoKeystore:
    case SignStepResult::MissingBuildOutput:
    case SignStepResult::Failed:
      break;
  }
  return RoadStep::Sign;
}

RoadOutcome repackWithChanges(const JobContext& context, const ProjectLayout& project, const ClientSettings& current,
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
  // Nothing starts (not even the keystore) on a package no road can use.
  if (!usablePackage(context.log, apkPath)) return {RoadStep::Unpack, std::nullopt};
  KeystoreInAdvance keystore(context, key);
  // Any change set but one of assets only goes into the package in place,
  // without apktool's full build, when the package's manifest and table can
  // be read (only code that changes is decoded and rebuilt); otherwise the
  // full road follows.
  if (!changesOnlyAssets(changes)) {
    if (std::optional<RoadOutcome> outcome = rebrandInPlace(context, apkPath, project, changes, key, &keystore)) {
      return *outcome;
    }
  }
  // Changes that write only assets need no apktool: the package is made from
  // the original one. When that cannot be done the full road follows.
  ClientPrepared prepared = prepareClient(context, apkPath, project, changesOnlyAssets(changes));
  if (prepared == ClientPrepared::AssetFiles) {
    if (std::optional<RoadOutcome> outcome =
            repackAssetsOnly(context, apkPath, project, readClientSettings(project), changes, key, &keystore)) {
      return *outcome;
    }
    prepared = prepareClient(context, apkPath, project, false);
  }
  if (prepared == ClientPrepared::Failed) return {RoadStep::Unpack, std::nullopt};
  return repackWithChanges(context, project, readClientSettings(project), changes, key, &keystore);
}

}  // namespace pendrok
