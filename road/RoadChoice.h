// The one choice of the road that makes a package, for every front end and
// every case: a re-brand of a package (rebrandPackage), a build of an
// unpacked project (buildStep) and each variant of a batch. The roads:
// - AssetsOnly: the package copied with the changed asset files in their
//   entries' places (AssetsOnlyRoad.h), for changes of assets alone;
// - InPlace: the package's binary manifest, resource table and pictures (and
//   the code of the dex files alone that hold a setting kept in code) edited
//   in place (BinaryRoad.h, InPlaceBuild.h);
// - Apktool: apktool's unpack and build, which every change can take.
// A road that cannot take the package gives way (RoadResult) and the next
// one chosen makes it; the last is always apktool's.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/Text.h"
#include "road/KeystoreInAdvance.h"
#include "road/ProjectRoad.h"
#include "road/RoadOutcome.h"
#include "settings/ChangeSet.h"
#include "settings/ClientSettings.h"
#include "settings/SettingsTable.h"
#include "workspace/Keystore.h"
#include "workspace/ProjectJobs.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

enum class Road { AssetsOnly, InPlace, Apktool };

// The roads that may make a package with a set of changes, in the order to
// take them; apktool's comes last.
struct RoadChoice {
  std::vector<Road> roads;
  // Why the package cannot be edited in place, when an asked change's row
  // says only apktool makes it (its reason); empty otherwise.
  TextView apktoolOnly;

  Road first() const { return roads.front(); }
};

// Where the changes are made: in a package (a re-brand, a batch variant,
// which may edit its code in place), or already in an unpacked project
// whose build makes the package (the code is apktool's to build: a change
// of a setting kept in code sends it to apktool).
enum class RoadSource { Package, UnpackedProject };

// The choice, by the rows of the changes table: changes of assets alone
// take the assets-only road; any other set the in-place road, unless a row
// asked says apktool only (or the code of a project changed); apktool's road
// last. `rows` is the changes table (another only in tests).
RoadChoice chooseRoads(const ChangeSet& changes, RoadSource source = RoadSource::Package,
                       const std::array<ChangeInfo, kSettingChangeCount>& rows = kChangesTable);

// The line that hands a package to apktool because of a row's reason
// ("\r\n无法直接修改安装包：<why>，改用apktool\r\n"), when the choice has one.
void logApktoolOnly(JobLog& log, const RoadChoice& choice);

// "开始编译……", then dist/<package>, unsigned: the package the project was
// unpacked from with its changed assets when nothing else changed since the
// unpack (buildFromUnpackedPackage); that package edited in place with the
// same changes when everything else that changed is what Pendrok's own
// changes write (OwnChanges.h, buildInPlace) and the choice allows it;
// otherwise apktool's build, after a line naming the file that sends the
// project there. "编译失败" when apktool did not succeed for a reason of
// its own (an early end has its own line), then, where the settings'
// changes can be made without apktool, the line that names that road.
ToolOutcome buildStep(const JobContext& context, const ProjectLayout& project);

// An unpacked project to its signed package: the changes, the build and the
// signing, each only when the one before succeeded. apktool's road, which
// never gives way.
RoadResult repackWithChanges(const JobContext& context, const ProjectLayout& project, const ClientSettings& current,
                             const ChangeSet& changes, const SigningKey& key, KeystoreInAdvance* keystore = nullptr,
                             const StepListener& onStep = {});

// The whole re-brand of `apkPath` in the project directory, on the roads
// chosen for the changes: in place or assets only when the package can be
// made so, else apktool's unpack, the settings read, then repackWithChanges;
// the keystore is made meanwhile when missing. A package no road can use
// fails the unpack before any work (UsablePackage.h).
RoadOutcome rebrandPackage(const JobContext& context, const Text& apkPath, const ProjectLayout& project,
                           const ChangeSet& changes, const SigningKey& key);

// How a client that `rebrand` or a batch makes ready in a project directory
// of its own was prepared for `road`: AssetsOnly, the asset files taken out
// of the package (extractAssetFiles), no apktool; Apktool, apktool's unpack
// with the large assets set aside (unpackSettingAssetsAside), also when the
// package cannot be read for the asset files (the log says why, as
// logFullRoadInstead). nullopt when the unpack failed (its lines are in the
// log). Any other road is prepared as Apktool.
std::optional<Road> prepareClient(const JobContext& context, const Text& apkPath, const ProjectLayout& project,
                                  Road road);

}  // namespace pendrok
