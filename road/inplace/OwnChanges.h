// Whether a project differs from the package it was unpacked from only by
// what Pendrok's own setting changes write there.
//
// The unpack keeps a copy of every file outside assets/ that a change of the
// settings may write (see ownChangeFiles, kept beside the unpack record). A
// build then reads the settings of those originals and of the project: the
// settings that differ make a change set, which is applied with the very
// change functions to a scratch copy of the originals. When the files it
// changes are exactly the project's files changed since the unpack outside
// assets/, byte for byte, the project holds Pendrok's changes and nothing
// else, and the change set says what they were: the road that edits the
// package in place can make the same package without apktool.
//
// The asset settings stay out of the change set: the files under assets/
// are taken from the project as they are on every road that copies the
// package.
//
// Runs on the build's thread over the project it owns; keeps no state.
#pragma once

#include <string>
#include <vector>

#include "platform/Text.h"
#include "settings/ChangeSet.h"
#include "workspace/ProjectLayout.h"
#include "workspace/UnpackRecord.h"

namespace pendrok {

// The project's files outside assets/ that the settings' changes may write
// (relative UTF-8 paths with '/'): the manifest, apktool's description, every
// res/values*/strings.xml, every file of res/xml*, the two classes of the
// code's settings, and every file of the launcher icon, the round icon and
// the loading background. What the unpack keeps (writeUnpackRecord).
std::vector<std::string> ownChangeFiles(const ProjectLayout& project);

// The scratch directory of the comparison, in the project's build/ folder
// (which the unpack record and apktool's own packaging leave alone).
Text ownChangesScratch(const ProjectLayout& project);

struct OwnChangesVerdict {
  enum class Kind {
    NoOriginals,  // no record, another package, or no kept originals: nothing to compare with
    OwnOnly,      // the changes outside assets/ are what `changes` writes on the originals
    Other,        // `file` is not what Pendrok's changes would make of it
  };
  Kind kind = Kind::NoOriginals;
  // The settings outside assets/ whose values differ from the originals'
  // (pictures: the project's picture file).
  ChangeSet changes;
  // Other: the first file (relative, '/') that differs; OwnOnly: empty.
  std::string file;
  // The project's files changed since the unpack (when there is a record).
  TreeChanges tree;
  // The files outside assets/ among tree's, sorted.
  std::vector<std::string> changedOutsideAssets;
};

// Compares the project with its kept originals (see above). The scratch
// copy is made in ownChangesScratch and removed again.
OwnChangesVerdict compareWithOwnChanges(const ProjectLayout& project);

// Whether the change set asks a setting kept in the code (the registration
// address, the SDK domain).
bool asksCodeSettings(const ChangeSet& changes);

}  // namespace pendrok
