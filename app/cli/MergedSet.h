// --merge: a split set (.xapk, .apks, .apkm or a folder of splits) made into
// one universal package before the road, which then takes that package as
// it takes any: `rebrand SET CHANGES.ini --merge` writes
// <project>/dist/new_<name>.apk, `batch SET OUTDIR VARIANT.ini... --merge`
// OUTDIR/<variant>.apk. The set is only read; its expansion files are not
// part of a package and stay where they are, untouched.
#pragma once

#include <functional>
#include <iosfwd>

#include "app/cli/CommandLineArguments.h"
#include "workspace/ProjectLayout.h"

namespace pendrok::cli {

// What a set's rebrand works in: the project directory is the set's path
// without its extension (a folder's path with "-merged" added), the package
// is named after the set (<name>.apk).
ProjectLayout mergedSetLayout(const Text& setPath);

// The road on the merged package: the invocation with `apk` naming it, and
// the project it is made in.
using MergedRoad = std::function<int(const Invocation& merged, const ProjectLayout& project)>;

// Opens and merges the set, runs `road`, then removes the merged package and
// the set's parts. A set that cannot be opened or merged ends the command
// (the reason on `err`, nothing written, exit 1).
int runWithMergedSet(const Invocation& invocation, std::ostream& out, std::ostream& err, const MergedRoad& road);

}  // namespace pendrok::cli
