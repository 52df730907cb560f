// What a project directory holds, for the commands and buttons that work on
// an unpacked client (show, apply, build; the window's 编译 and 改).
//
// A re-brand that edits the package itself (in place, or of its assets only)
// makes the project directory afresh with only the files it edits and
// dist/, where it puts its package: no unpacked client. It marks that
// directory, so that no command takes it for one: a setting read there would
// name files that are not there, and a build would pack what is no project.
// An unpack replaces the whole directory, mark and all.
#pragma once

#include "platform/Text.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

enum class ProjectState {
  NotChosen,    // no package has been chosen: there is no project
  Missing,      // the project directory does not exist: nothing unpacked yet
  RebrandWork,  // what a re-brand without an unpack left there (marked)
  Unpacked,     // any other directory: taken as an unpacked client
};

ProjectState projectState(const ProjectLayout& project);

// The mark's file name in the project directory.
inline constexpr TextView kRebrandMarkName = u".pendrok-rebrand";

// Writes the mark into the (fresh) project directory; false when it cannot
// be written.
bool markRebrandWork(const ProjectLayout& project);

}  // namespace pendrok
