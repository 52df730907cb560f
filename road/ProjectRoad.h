// The steps of a project's road, the same for every front end (the window's
// buttons, every pendrok-cli command, each variant of a batch): unpack,
// apply a set of changes, make the keystore when needed, then align, sign,
// verify and check. The build, which chooses its road, and the roads
// themselves are RoadChoice.h's.
//
// Each step writes its own lines into the context's job log (its start line,
// the tools' output through the runner's binding, what it did or why it
// failed) and returns its outcome; a front end judges success by the
// outcomes alone and turns them into what its operator sees (a message box,
// a status bar, an exit status). A step runs to its end on the calling
// thread and keeps no state: steps on different projects may run at once.
#pragma once

#include <optional>

#include "platform/Text.h"
#include "road/KeystoreInAdvance.h"
#include "road/RoadOutcome.h"
#include "road/check/VariantCheck.h"
#include "settings/ChangeSet.h"
#include "settings/ClientSettings.h"
#include "workspace/Keystore.h"
#include "workspace/ProjectJobs.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

// "开始反编译……", then apktool unpacks `apkPath` into the project, and the
// project's unpack record is written (see UnpackRecord.h). A package no road
// can use is refused first, with its line (UsablePackage.h) and "反编译失败",
// and apktool is not started.
ToolOutcome unpackStep(const JobContext& context, const Text& apkPath, const ProjectLayout& project);

// The asked changes on the project, each outcome's line in the log (see
// ChangeReport.h). `current` is what the settings reader found.
ChangeSetOutcome applyStep(JobLog& log, const ProjectLayout& project, const ClientSettings& current,
                           const ChangeSet& changes);

// What a signed package is checked against (VariantCheck.h).
struct VariantOrigin {
  // The package it was made from; nullopt: the one the project was unpacked
  // from, as its unpack record names it.
  std::optional<Text> original;
  VariantExpectations expected;
};

// The origin of a package made with `changes`: the new name and package they ask.
VariantOrigin variantOrigin(const ChangeSet& changes, std::optional<Text> original = std::nullopt);

// The keystore made when it is missing (or the one being made in advance
// waited for), then "开始急速签名……", then the package aligned, signed into
// dist/new_<package> and verified, then checked against its original
// (checkStep).
SignStepResult signStep(const JobContext& context, const ProjectLayout& project, const SigningKey& key,
                        KeystoreInAdvance* keystore = nullptr, const VariantOrigin& origin = {});

// The package that signPackage has just signed and verified, checked against
// `origin` (checkVariant; its signature is not hashed again: the signing
// step verified these very bytes in this process before it moved them into
// place): "检查通过", or "检查未通过：" and one line per finding. True when it
// passed, or when there is no original to check against (a project without
// an unpack record, a package gone since: the log says so).
bool checkStep(const JobContext& context, const Text& signedPackage, const ProjectLayout& project,
               const VariantOrigin& origin);

}  // namespace pendrok
