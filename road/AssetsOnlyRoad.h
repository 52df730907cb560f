// The road of a change set that writes only files under assets/ (see
// changesOnlyAssets): no apktool. The few asset files the changes read and
// write are taken from the package (or from an unpacked tree) into the
// project directory, changed there, and the new package is the original one
// with those entries written stored in their places, the old signature left
// out and every stored entry aligned, in one pass (copyPackage); it is then
// signed and verified as on the full road. Every other entry keeps its
// compressed bytes, so the package holds what the full road would give.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "road/KeystoreInAdvance.h"
#include "road/RoadOutcome.h"
#include "settings/ClientSettings.h"
#include "workspace/Keystore.h"
#include "workspace/ProjectJobs.h"
#include "settings/ChangeSet.h"
#include "workspace/ProjectLayout.h"
#include "package/ZipProblem.h"

namespace pendrok {

// The log line of a build that took this road.
inline constexpr TextView kAssetsOnlyRoadLine = u"\r\n仅资源文件有改动，直接重组安装包（未调用apktool）\r\n";

// The line of a build that could not take this road, with the reason, before
// the full road: "无法直接重组安装包：<why>，改用apktool".
void logFullRoadInstead(JobLog& log, const ZipOutcome& why);

// The project files that assets-only changes read or write (the package
// entry of each: packageEntryName, Workspace.h).
const std::vector<ProjectFile>& assetsOnlyFiles();

// The asset files (assetsOnlyFiles) taken out of the package into a fresh
// project directory (whatever it held is removed first), marked as no
// unpacked client (ProjectState.h); a file the package lacks is left missing,
// for its change to say so. Fails with the reason when the package cannot be
// read as the copier reads it (zip64, damage), or CannotWrite when the
// directory or a file cannot be written (extractionTarget names which).
ZipOutcome extractAssetFiles(const Text& apkPath, const ProjectLayout& project);

// The same files copied from an unpacked tree into a fresh project directory.
bool copyAssetFiles(const Text& unpackedDirectory, const ProjectLayout& project);

// The project's package (dist/<package>) made from `apkPath`: the files that
// the applied changes name as written, stored in their entries' places, the
// old signature left out, the rest copied untouched and aligned.
// `stopped` is asked before each entry (PackageCopyPlan::stopped).
ZipOutcome assembleAssetsOnly(const Text& apkPath, const ProjectLayout& project, const ChangeSetOutcome& applied,
                              std::function<bool()> stopped = {});

// The build of a project that differs from the package it was unpacked from
// only under assets/ (see UnpackRecord.h): that package, with the asset
// files written since in their entries' places and those removed left out,
// into dist/<package>; the log gets this road's line and the end line. It
// gives way when apktool must build it: the project has no record, or
// differs elsewhere, or the copy failed (the log says why).
RoadResult buildFromUnpackedPackage(const JobContext& context, const ProjectLayout& project);

// The changes, the package and its signing on a project that holds the
// asset files (extractAssetFiles or copyAssetFiles). `current` is what the
// reader found in the package's assets. It gives way when the package could
// not be made this way (the reason is in the log): the full road must be taken.
// A package that cannot be written fails the build instead.
RoadResult repackAssetsOnly(const JobContext& context, const Text& apkPath,
                            const ProjectLayout& project, const ClientSettings& current, const ChangeSet& changes,
                            const SigningKey& key, KeystoreInAdvance* keystore = nullptr,
                            const StepListener& onStep = {});

}  // namespace pendrok
