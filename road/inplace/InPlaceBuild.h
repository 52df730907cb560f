// The build of a project that differs from the package it was unpacked from
// only by Pendrok's own changes (see OwnChanges.h), on the road that edits
// the package in place: the package the project was unpacked from, with the
// same changes made to its binary manifest, its resource table and its
// pictures, and the project's asset files in their entries' places, into
// dist/<package>, unsigned, as apktool's build would leave it. The project
// directory keeps everything it holds.
#pragma once

#include "road/inplace/OwnChanges.h"
#include "road/RoadOutcome.h"
#include "workspace/ProjectJobs.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

// `verdict` is an OwnOnly comparison of the project without code settings
// among its changes (RoadChoice.h chooses so). The outcome has no failed
// step when dist/<package> is written (the log has this road's line and the
// end line), and fails at the build when a file could not be written (the
// log says which). It gives way when the package cannot be edited so (the
// log says why): apktool builds.
RoadResult buildInPlace(const JobContext& context, const ProjectLayout& project, const OwnChangesVerdict& verdict);

}  // namespace pendrok
