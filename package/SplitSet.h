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
// work folder, under names of their own (never the entries' paths), for the
// readers that need them as files; those that read archives where they lie
// (ZipArchive::openWindow) ask for the parts stored in the container to be
// left there instead, their bytes' checksums checked as a taking out would.
// A folder's splits are read where they lie. The set itself is never written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "package/ZipArchive.h"

namespace pendrok {

enum class SplitSetKind { Xapk, Apks, Apkm, Folder };

// How a container's splits and expansion files are had: each taken out into
// the work folder as a file, or, when the container stores it (as stores
// store packages), read where it lies in the container; a part the
// container compresses is taken out either way, its bytes being no package
// until they are inflated.
enum class SplitSetParts { TakenOut, WhereTheyLie };

// The kind of set a path names: by its extension (".xapk", ".apks", ".apkm",
// in any letter case), or Folder for a directory; nullopt for anything else
// (a plain .apk among them).
std::optional<SplitSetKind> splitSetKindOf(const Text& path);

// The extension of a set of that kind (".xapk", ".apks", ".apkm"), empty for a folder.
Text splitSetExtension(SplitSetKind kind);

// An expansion file's entry in an .xapk:
// Android/obb/<package>/<kind>.<versionCode>.<package>.obb.
std::string expansionEntry(const std::string& kind, std::uint32_t versionCode, const std::string& package);

// One split package of a set, as its manifest describes it.
struct SplitPackage {
  Text path;          // the package file: in the folder, as taken out, or the container it lies in
  std::optional<FileWindow> window;  // where it lies in the container at `path`, when read there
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
  // Where its package lies, to be opened (ZipArchive::open).
  ZipPlace place() const { return window ? ZipPlace(path, *window) : ZipPlace(path); }
};

// An expansion file: main.<versionCode>.<package>.obb or patch.… .
struct ExpansionFile {
  Text path;          // as taken out, or the container it lies in
  std::optional<FileWindow> window;  // where it lies in the container at `path`, when read there
  std::string entry;  // Android/obb/<package>/<name> in the container
  std::string kind;   // "main" or "patch"
  std::uint32_t versionCode = 0;
  Text package;

  ZipPlace place() const { return window ? ZipPlace(path, *window) : ZipPlace(path); }
};

struct SplitSet {
  SplitSetKind kind = SplitSetKind::Folder;
  std::vector<SplitPackage> splits;  // the base first, then the others in the set's order
  std::vector<ExpansionFile> expansions;
  std::string manifestJson;          // an .xapk's manifest.json as it was read

  const SplitPackage& base() const { return splits.front(); }
};

// Opens the set at `path` (its kind by splitSetKindOf); a container's parts
// go into `workDirectory`, made afresh, as `parts` asks. nullopt, with the
// reason in the operator's words in `why`, for a path that is no set, a
// container or a split that cannot be read (a part whose bytes are not the
// ones its checksum names among them, wherever it is read), and a set whose
// parts do not make one client.
std::optional<SplitSet> openSplitSet(const Text& path, const Text& workDirectory, Text& why,
                                     SplitSetParts parts = SplitSetParts::TakenOut);

// The folder of splits a package file belongs to: the folder that holds
// `apkPath` when its packages, `apkPath` among them, make one split set of
// more than one package (opened where they lie); nullopt otherwise.
std::optional<Text> splitFolderOf(const Text& apkPath);

// Fills in what the manifest of the package at `split.place()` says of it
// (`entry` names it in `why`); false, with the reason, when it cannot be
// read. For a set put together from packages made elsewhere (a re-brand's).
bool readSplitPackage(SplitPackage& split, Text& why);

// What is wrong with a set whose splits have been read: empty when its
// parts make one client (see above). Separate from opening, so that a set
// read some other way is judged by the same rules.
Text splitSetProblem(const SplitSet& set);

}  // namespace pendrok
