// The large assets of a game's client set aside: apktool never sees them.
//
// A client the size of a real game carries hundreds of megabytes of asset
// bundles that no change of Pendrok's reads or writes, and apktool would copy
// all of them out of the package on the unpack and back in on the build. On
// the command line's re-brand and batch (whose projects are the road's own,
// not the operator's to edit by hand) the unpack takes a copy of the package
// without them; the project's unpack record says so, and every build of
// that project, whichever road it takes, takes them from the package again,
// with their bytes untouched. A package that has changed since cannot give
// them: that build fails rather than leave them out.
#pragma once

#include <cstdint>

#include "workspace/ProjectJobs.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

// From this many bytes of asset entries that no change needs, setting them
// aside pays for the copy of the package it takes.
inline constexpr std::uint64_t kSetAsideAssetBytes = 8ull << 20;

// "开始反编译……", then the package unpacked as unpackStep does, but without
// the asset entries that no change reads or writes when they hold
// kSetAsideAssetBytes or more (the log says how many it set aside); the
// record tells the builds. Falls back to unpackStep's whole unpack whenever
// the package cannot be read as the copier reads it or the record cannot be
// written.
ToolOutcome unpackSettingAssetsAside(const JobContext& context, const Text& apkPath, const ProjectLayout& project);

// Before apktool builds a project: false, with the reason in the log, when
// its unpack set assets aside and the package that holds them is no longer
// the one unpacked (then the build must not start).
bool setAsideAssetsAvailable(const JobContext& context, const ProjectLayout& project);

// After apktool has built a project whose unpack set assets aside: those
// assets copied from the package into dist/<package>. True when there was
// nothing to add; false, with the reason in the log, when they could not be
// added: then dist/<package> is removed, so that no package without them is
// ever signed.
bool addSetAsideAssets(const JobContext& context, const ProjectLayout& project);

}  // namespace pendrok
