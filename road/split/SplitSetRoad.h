// The re-brand of a split set (SplitSet.h), on the road that edits packages
// in place (BinaryRoad.h): apktool cannot build splits, so a set takes no
// other road. Each change reaches the splits that hold what it changes:
// - a new name: the label's string in every configuration of every split
//   whose table defines it (the base's default, the language splits'
//   translations);
// - a new package: every split's manifest (`package`; `split`,
//   `configForSplit` and `isFeatureSplit` kept) and table, with the base's
//   authorities and permissions moved as for one package, and the strings
//   of the base's code that name them;
// - the icon and the background: their pictures in whichever split's table
//   holds their files (the base, the density splits), an XML configuration
//   left out of every table as for one package;
// - the asset files: in whichever split holds each (the base or an asset
//   pack); the two settings kept in code: in the base's dex files.
// Every split is then signed with the one key and verified, and the set is
// checked split by split against its original (SplitSetCheck.h). The
// expansion files go with the new package (main.<versionCode>.<package>.obb
// under Android/obb/<package>/, their bytes unchanged), an .xapk's
// manifest.json says what the set now is, and the set is written whole as
// one of its own kind, or not at all.
//
// A set is opened once (openSetInPlace) and only read afterwards: the
// variants of a batch share it, each editing copies of its resources.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/Text.h"
#include "road/KeystoreInAdvance.h"
#include "road/RoadOutcome.h"
#include "road/inplace/BinaryRoad.h"
#include "settings/ChangeSet.h"
#include "settings/ClientSettings.h"
#include "workspace/Keystore.h"
#include "workspace/ProjectJobs.h"
#include "workspace/ProjectLayout.h"
#include "package/SplitSet.h"
#include "package/ZipArchive.h"

namespace pendrok {

// What a set's re-brand writes: a set of its own kind, or (--merge, the
// window's 合并为一个安装包) one universal package (MergedSetRoad.h).
enum class SetOutput { Set, Merged };

// The project of a set, for both: as the project of one package is its path
// without ".apk", a container's path without its extension (client.xapk:
// client); for a folder of splits, a directory beside it, "<folder>.pendrok",
// so that nothing is ever written into the set. The output is named after
// the set: a set is its own file name (dist/new_client.xapk,
// dist/new_<folder>/), a merged package "<name>.apk" (dist/new_client.apk,
// dist/new_<folder>.apk).
ProjectLayout splitSetProject(const Text& setPath, SetOutput output = SetOutput::Set);

// The base package of the set at `setPath`, for apktool's unpack of it: in
// the folder, or taken out of the container into `workDirectory` (made
// afresh; kept, as the unpacked project names its package). nullopt, with
// the reason, for a set that cannot be opened (openSplitSet).
std::optional<Text> splitSetBase(const Text& setPath, const Text& workDirectory, Text& why);


// One split opened for the road.
struct SplitInPlace {
  SplitPackage split;
  ZipArchive archive;
  CompiledResources resources;
};

// A set opened for the road: its splits opened where they lie (a
// container's stored splits in the container, SplitSetParts::WhereTheyLie)
// and their compiled resources read, the client's asset files taken out of
// the splits that hold them, and the client's settings read.
struct SetInPlace {
  Text setPath;
  SplitSet set;
  std::vector<SplitInPlace> splits;  // the set's order, the base first
  Text assetFiles;                   // a project directory holding the asset files
  std::map<ProjectFile, std::size_t> assetSplit;  // the split each asset file came from
  ClientSettings settings;
};

// Opens the set at `setPath` into `workDirectory` (made afresh; the parts a
// container compresses, and the asset files, go there). nullopt, with the
// reason in `why` and nothing left in `workDirectory`'s place, when the set
// is damaged (openSplitSet) or a split's manifest, table or XML resources
// cannot be read.
std::optional<SetInPlace> openSetInPlace(const Text& setPath, const Text& workDirectory, Text& why);

// "\r\n无法修改分包安装包：<why>\r\n", as a failure line.
void logSplitSetRefused(JobLog& log, TextView why);

// The re-brand of an opened set into `project`: its work goes into
// project/splits and project/assets (made afresh), the set into
// project.signedOutput() (a file of the set's kind, or a folder), which is
// replaced only by a whole set that was signed. A change that only apktool
// makes, or that the splits cannot take in place, refuses the set before
// any work (Changes).
RoadOutcome rebrandSetInPlace(const JobContext& context, const SetInPlace& set, const ProjectLayout& project,
                              const ChangeSet& changes, const SigningKey& key, KeystoreInAdvance* keystore = nullptr,
                              const StepListener& onStep = {});

// The whole re-brand of the set at `setPath` in `project` (splitSetProject):
// the set is opened into "<project>.opening" beside the project directory,
// which is removed again at the end; a damaged set is refused there before
// anything else is written (Unpack, its reason in the log). The project
// directory is then made afresh, marked as no unpacked client
// (ProjectState.h), and holds the set's work and dist/; a set made and
// signed leaves only dist/ and the edited manifests and tables there.
RoadOutcome rebrandSplitSet(const JobContext& context, const Text& setPath, const ProjectLayout& project,
                            const ChangeSet& changes, const SigningKey& key);

}  // namespace pendrok
