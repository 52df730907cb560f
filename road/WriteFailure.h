// A road that makes the package itself (in place, or of assets only) and
// cannot write a file: that is the failure, with the file named. It is never
// a reason to take apktool's road, which would write to the same place.
#pragma once

#include "platform/Text.h"
#include "workspace/JobLog.h"
#include "workspace/ProjectLayout.h"
#include "package/ZipProblem.h"

namespace pendrok {

// Whether the copier's outcome is a write that failed (or did not read back
// as written), rather than a package it cannot read.
bool isWriteFailure(const ZipOutcome& outcome);

// "\r\n无法写入 <path>\r\n", with a note when the file was written but read
// back otherwise.
void logWriteFailure(JobLog& log, const Text& path, const ZipOutcome& outcome);

// Where extractAssetFiles could not write: the file of its outcome's entry,
// or the project directory itself when it names none.
Text extractionTarget(const ProjectLayout& project, const ZipOutcome& outcome);

}  // namespace pendrok
