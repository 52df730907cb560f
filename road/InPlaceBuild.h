// The build of a project that differs from the package it was unpacked from
// only by Pendrok's own changes (see OwnChanges.h), on the road that edits
// the package in place: the package the project was unpacked from, with the
// same changes made to its binary manifest, its resource table and its
// pictures, and the project's asset files in their entries' places, into
// dist/<package>, unsigned, as apktool's build would leave it. The project
// directory keeps everything it holds.
#pragma once

#include "road/OwnChanges.h"
#include "workspace/ProjectJobs.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

enum class InPlaceBuild {
  Built,        // dist/<package> is written; the log has this road's line and the end line
  NotThisRoad,  // the package cannot be edited so (the log says why): apktool builds
  Failed,       // a file could not be written (the log says which): the build failed
};

// `verdict` is an OwnOnly comparison of the project without code settings
// among its changes.
InPlaceBuild buildInPlace(const JobContext& context, const ProjectLayout& project, const OwnChangesVerdict& verdict);

}  // namespace pendrok
