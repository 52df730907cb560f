// What an unpack left in a project, so that a later build can tell how the
// project differs from the package it came from.
//
// Right after apktool has unpacked a package, the record (a text file in the
// project directory, which apktool's build ignores) names the package with
// its size and modification time, and every file of the tree with its size,
// modification time and CRC-32. A build compares the tree with it: a file
// whose size and time are the recorded ones, and whose time lies before the
// record's own (so no later write can have kept it), is taken as unchanged
// without being read; any other is read and its checksum compared. The files
// under assets/ are copied by apktool as the package holds them, so their
// checksums are the package's own and are not computed at the unpack.
//
// The unpack may also keep copies of some files as the package gave them
// (the files the settings' changes write), in a folder beside the record
// that apktool's build ignores too; a build applies the same changes to
// those copies and compares, to tell the operator's changes through the form
// from any other edit (see road/OwnChanges.h).
//
// The record is written and read by the job that owns the project (an
// unpack, a build); it holds no state between them beyond the file.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

// The record's file name in the project directory.
inline constexpr TextView kUnpackRecordName = u".pendrok-unpack";

// The folder of the files the unpack kept as they were, in the project
// directory: the same relative paths below it.
inline constexpr TextView kUnpackOriginalsName = u".pendrok-originals";

// How the tree holds the package's assets.
enum class UnpackedAssets {
  All,
  // Only those in the tree: the others were set aside (kept out of the
  // unpack), and every build of the project takes them from the package.
  SomeSetAside,
};

// Writes the record of a project just unpacked from `apkPath`, and keeps a
// copy of each file of `keep` (relative UTF-8 paths with '/'; a path the tree
// does not hold is left out) in the originals folder. False when it could not
// be made (a name it cannot hold, an unreadable file, a failed write): then
// there is none, and every build takes apktool.
bool writeUnpackRecord(const Text& apkPath, const ProjectLayout& project, UnpackedAssets assets = UnpackedAssets::All,
                       const std::vector<std::string>& keep = {});

// How a project differs from the package it was unpacked from, anywhere in
// its tree. Paths are UTF-8, relative, with '/', sorted.
struct TreeChanges {
  Text packagePath;                   // the package unpacked
  std::vector<std::string> written;   // new or changed files
  std::vector<std::string> removed;   // files removed since the unpack
  // The folder of the files the unpack kept (kUnpackOriginalsName), when it
  // kept them and every copy there still is what the record names; nullopt
  // for a record made without (an older one) or copies changed since.
  std::optional<Text> originals;
  std::vector<std::string> kept;      // the kept files, when there are originals
  std::set<std::string> folders;      // every folder that held a file at the unpack ("res/values")
};

// nullopt when the project has no readable record, or when the package is
// gone or is not the one recorded (another size or time).
std::optional<TreeChanges> treeChangesSinceUnpack(const ProjectLayout& project);

// How a project differs from the package it was unpacked from, when it
// differs only under assets/. Paths are UTF-8, relative, with '/'.
struct AssetChanges {
  Text packagePath;                   // the package unpacked
  std::vector<std::string> written;   // new or changed files under assets/
  std::vector<std::string> removed;   // files under assets/ removed since the unpack
};

// nullopt when the project has no readable record, when the package is gone
// or is not the one recorded (another size or time), or when anything
// outside assets/ was added, removed or changed.
std::optional<AssetChanges> changesSinceUnpack(const ProjectLayout& project);

// The assets an unpack set aside: the package's entries under assets/ that
// the record does not name, which the build of the project must take from the
// package.
struct SetAsideAssets {
  Text packagePath;
  bool packageUnchanged = false;  // the package is still the one recorded
  std::set<std::string> unpacked;  // the asset files the unpack wrote into the tree
};
// nullopt when the project's unpack set nothing aside (or it has no record).
std::optional<SetAsideAssets> setAsideAssets(const ProjectLayout& project);

// The package the project was unpacked from, as its record names it (the
// original a signed variant is checked against); nullopt when the project
// has no readable record.
std::optional<Text> unpackedPackage(const ProjectLayout& project);

}  // namespace pendrok
