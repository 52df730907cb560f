// A client as stores ship it: a split set. A base package, its
// configuration splits (languages, densities, processors), feature and
// asset splits, and expansion files (.obb), delivered as an .xapk (a zip of
// the splits, the expansion files under Android/obb/<package>/ and a
// manifest.json), an .apks or .apkm (a zip of base.apk and
// split_config.*.apk; an .apkm also has an info.json) or a folder of split
// packages.
//
// Opening a set reads what each split's binary manifest says of it (its
// package, version, split name and what it requires of the others) and
// checks that the parts make one client Android would install: one base,
// one package and one version throughout, no split twice, every split the
// base requires present, and for an .xapk a manifest.json that agrees with
// the splits. A container's splits and expansion files are taken out into a
// work folder, under names of their own (never the entries' paths), since
// every road reads and writes them as files; a folder's splits are read
// where they lie. The set itself is never written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace pendrok {

enum class SplitSetKind { Xapk, Apks, Apkm, Folder };

// The kind of set a path names: by its extension (".xapk", ".apks", ".apkm",
// in any letter case), or Folder for a directory; nullopt for anything else
// (a plain .apk among them).
std::optional<SplitSetKind> splitSetKindOf(const Text& path);

// One split package of a set, as its manifest describes it.
struct SplitPackage {
  Text path;          // the package file: in the folder, or as taken out
  std::string entry;  // its name in the container; its file name in a folder
  Text split;         // the manifest's `split`; empty for the base
  Text package;
  std::uint32_t versionCode = 0;
  Text configForSplit;             // the feature split a configuration split serves
  bool featureSplit = false;       // android:isFeatureSplit
  bool splitRequired = false;      // the base's android:isSplitRequired
  Text requiredSplitTypes;         // the base's android:requiredSplitTypes
  Text splitTypes;                 // android:splitTypes

  bool isBase() const { return split.empty(); }
};

// An expansion file: main.<versionCode>.<package>.obb or patch.… .
struct ExpansionFile {
  Text path;          // as taken out
  std::string entry;  // Android/obb/<package>/<name> in the container
  std::string kind;   // "main" or "patch"
  std::uint32_t versionCode = 0;
  Text package;
};

struct SplitSet {
  SplitSetKind kind = SplitSetKind::Folder;
  std::vector<SplitPackage> splits;  // the base first, then the others in the set's order
  std::vector<ExpansionFile> expansions;
  std::string manifestJson;          // an .xapk's manifest.json as it was read

  const SplitPackage& base() const { return splits.front(); }
};

// Opens the set at `path` (its kind by splitSetKindOf); a container's parts
// go into `workDirectory`, made afresh. nullopt, with the reason in the
// operator's words in `why`, for a path that is no set, a container or a
// split that cannot be read, and a set whose parts do not make one client.
std::optional<SplitSet> openSplitSet(const Text& path, const Text& workDirectory, Text& why);

// The folder of splits a package file belongs to: the folder that holds
// `apkPath` when its packages, `apkPath` among them, make one split set of
// more than one package (opened where they lie); nullopt otherwise.
std::optional<Text> splitFolderOf(const Text& apkPath);

// Fills in what the manifest of the package at `split.path` says of it
// (`entry` names it in `why`); false, with the reason, when it cannot be
// read. For a set put together from packages made elsewhere (a re-brand's).
bool readSplitPackage(SplitPackage& split, Text& why);

// What is wrong with a set whose splits have been read: empty when its
// parts make one client (see above). Separate from opening, so that a set
// read some other way is judged by the same rules.
Text splitSetProblem(const SplitSet& set);

}  // namespace pendrok
