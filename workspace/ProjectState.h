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

// Whether `directory` holds packages at its top (a folder of split packages,
// say, named as a set's or a package's project would be) while being neither
// an unpacked client (apktool.yml) nor marked as a re-brand's work: such a
// directory is the operator's, and a re-brand never makes it afresh.
bool holdsOperatorPackages(const Text& directory);

// The project directory made afresh for a re-brand without an unpack, with
// the mark; false, nothing removed, when it holds the operator's packages
// (holdsOperatorPackages) or cannot be made.
bool makeRebrandWork(const ProjectLayout& project);

}  // namespace pendrok
