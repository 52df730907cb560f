#include "road/ProjectRoad.h"

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "road/ChangeReport.h"
#include "road/inplace/OwnChanges.h"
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

}  // namespace pendrok
