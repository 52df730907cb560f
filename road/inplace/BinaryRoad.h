// The road that edits the package in place: no apktool, no resource packer.
// Every setting but the two kept in code lives where this road can reach it
// in the package itself: the name is a string of the resource table (or a
// literal label of the binary manifest), the package and the identifiers
// built from it are attributes of the binary manifest, the pictures are
// files whose paths the resource table gives, and the rest are asset files.
// The manifest and the table are read, edited and written back with their
// other chunks untouched; the new package is the original one copied in one
// pass (copyPackage) with the edited manifest and table, the new pictures and
// the changed asset files stored in their entries' places, the old signature
// left out and every stored entry aligned; it is then signed and verified as
// on every road.
//
// The two settings kept in code (the SDK domain, the registration address)
// are changed in the dex files that define their classes, and a string of
// the code that names an identifier moving with a new package (a provider's
// authority, a permission) in the dex files whose code loads it, and only in
// those: apktool decodes and assembles their code alone (CodeConstants.h).
// A new package so never needs a resource packer.
//
// A client that obfuscated or modern resources would stop apktool's
// rebuild goes this way unharmed: no resource is decoded or rebuilt.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "road/inplace/CodeConstants.h"
#include "road/inplace/CompiledXmlResources.h"
#include "road/KeystoreInAdvance.h"
#include "road/RoadOutcome.h"
#include "settings/ChangeSet.h"
#include "settings/ClientSettings.h"
#include "settings/PictureFile.h"
#include "settings/SettingChanges.h"
#include "workspace/ProjectLayout.h"
#include "package/BinaryXml.h"
#include "package/PackageCopy.h"
#include "package/ResourceTable.h"
#include "package/ZipArchive.h"

namespace pendrok {

// The log line of a re-brand that took this road.
inline constexpr TextView kBinaryRoadLine = u"\r\n直接修改安装包的清单、资源表和文件（未调用apktool）\r\n";

// "\r\n无法直接修改安装包：<why>，改用apktool\r\n"
void logBinaryRoadRefused(JobLog& log, TextView why);

// The package's binary manifest, resource table and compiled XML resources,
// read. A package without a resource table has none here, nor XML resources.
struct CompiledResources {
  BinaryXml manifest;
  std::optional<ResourceTable> table;
  std::vector<CompiledXmlResource> xmlResources;
  std::set<std::size_t> editedXmlResources;  // indexes of those the edits changed
};

// Reads AndroidManifest.xml, resources.arsc and every compiled XML file the
// table names as an `xml` resource out of the package; nullopt, with the
// reason in the operator's words in `why`, when one of them is damaged or
// missing (the manifest, an XML resource) or the archive cannot be read.
std::optional<CompiledResources> readCompiledResources(const ZipArchive& archive, Text& why);

// A package opened for the in-place road, its compiled resources read.
struct PackageInPlace {
  ZipArchive archive;
  CompiledResources resources;
};
// nullopt, after the line that hands the package to apktool
// (logBinaryRoadRefused) with the reason, when the archive or its compiled
// resources cannot be read.
std::optional<PackageInPlace> openPackageInPlace(JobLog& log, const Text& apkPath);

// The application's name as the launcher shows it: <application>'s literal
// label, or its string in the configuration Android picks on the default
// device (DefaultDevice.h: the default configuration when it has the string,
// else mdpi-v4 before zh-rCN, ...); empty when there is none.
Text applicationName(const CompiledResources& resources);

// The string resource <application>'s label names; nullopt for a literal
// label or none.
std::optional<std::uint32_t> labelResource(const BinaryXml& manifest);
// Of a string's values in its configurations (of one table, or of a split
// set's tables together), the one the default device shows; of equals, the
// first in the order of the folders that an unpacked project lists (by their
// names), as the project's reader picks. Empty for none.
Text shownString(std::vector<ConfigString> strings);

// What the identity edit did.
struct BinaryIdentityOutcome {
  ChangeOutcome name;
  ChangeOutcome package;
  PackageIdentifierCounts identifiers;
  std::map<Text, Text> renamed;  // every identifier moved, old to new
};

// The name and package edited in place:
// - a new name: the label's string in every configuration that has one (the
//   configuration's old name replaced inside every other text string of it,
//   as in strings.xml), a literal label of <application> replaced, the old
//   name replaced inside the other literal labels;
// - a new package: the package attribute; every class name relative to the
//   package (".Main", "Main"; kClassNameAttributes of ManifestClassNames.h
//   and the PARENT_ACTIVITY meta-data) made absolute with the old package
//   first, so that each still names its class; each provider authority, and each
//   permission, permission group and tree the client defines, under the old
//   package, moved under the new one with every place that names it; an
//   authority named through a string resource (in the manifest or in a
//   compiled XML resource) moves that string in every configuration that
//   has it, and a literal contentAuthority or searchSuggestAuthority of a
//   compiled XML resource moves in place (that resource then marked edited).
// A value equal to the current one changes nothing. A package that is not
// one, or an empty new name, refuses both halves (RefusedValue).
BinaryIdentityOutcome renameInPlace(CompiledResources& resources, const std::optional<Text>& newName,
                                    const std::optional<Text>& newPackage);

// The picture files of the launcher icon (<application>'s icon and round
// icon) and of the loading background ("myloadingbg" drawable): the file of
// each configuration of the resource that is a picture, an alias followed.
// Empty when the client has none.
std::vector<std::string> iconEntries(const CompiledResources& resources);
std::vector<std::string> backgroundEntries(const CompiledResources& resources);

// The entries that take a new icon (Setting::Icon) or background
// (Setting::Background): its picture files. A configuration whose file is a
// drawable XML (an adaptive icon, a vector, a bitmap, inset or layer list of
// other drawables) would still show the old picture on the devices it
// serves, whatever the layers below it hold: it leaves the table, and those
// devices take the best of the resource's pictures, as after the project's
// own change, which deletes those files. nullopt, with the reason in `why`,
// when the resource has no picture file (the project's change then makes
// the density folders: apktool's road) or such a configuration cannot leave
// the table. The XML files that left it, relative to res/, join `removedXml`
// when given. With `picturesElsewhere` (a split of a set, whose other
// splits may hold the resource's pictures) a table without a picture file
// of it is no refusal: its XML configurations still leave it, and the
// entries are empty when it has no picture file.
std::optional<std::vector<std::string>> takePictureEntries(CompiledResources& resources, Setting picture, Text& why,
                                                           std::vector<Text>* removedXml = nullptr,
                                                           bool picturesElsewhere = false);

// The words a picture's failed change names its resource by: the icon's
// manifest attribute, the background's drawable.
TextView pictureResourceWords(Setting picture);

// The changes' outcomes once the in-place edits are made, each in the
// order of the changes table, by the in-place writer its row names: the
// code constants from `code`, the name and package from `identity` (their
// code strings moved first, a failed move failing the package), the pictures
// from `picture` (called only for a picture asked), the asset files from
// `assetOutcome`. nullopt, with the row's reason in `apktoolOnly`, when a
// row asked says only apktool makes it.
std::optional<ChangeSetOutcome> inPlaceOutcomes(const ChangeSet& changes, CodeConstants* code,
                                                std::optional<BinaryIdentityOutcome>& identity,
                                                const std::function<ChangeOutcome(Setting)>& picture,
                                                const std::vector<Text>& removedIconXml,
                                                const ChangeSetOutcome& assetOutcome, TextView& apktoolOnly);

// How the unsigned package of this road came out.
enum class InPlaceAssembly {
  Built,    // dist/<package> is written
  Refused,  // the copier could not read the package (the log says why): apktool's road instead
  Failed,   // a file could not be written (the log says which): the build failed, on
            // every road, as apktool would write to the same place
};

// The unsigned package of this road: this road's line, then `resources`
// written into `editsDirectory` as the manifest and the table, and
// dist/<package> made from `apkPath` with them and `stored` in their
// entries' places, the old signature and the entries `leftOut` left out,
// every other entry copied untouched and aligned; then the end line. The
// road's line says so when `stored` holds dex files apktool rebuilt.
InPlaceAssembly assembleInPlace(const JobContext& context, const ZipPlace& apkPath, const ProjectLayout& project,
                                const CompiledResources& resources, const Text& editsDirectory,
                                std::vector<StoredFileEntry> stored, const std::vector<std::string>& leftOut = {},
                                bool codeRebuilt = false);

// The whole re-brand on this road into the project's dist/<package>, then
// signed: the project directory is made afresh and holds the asset files,
// the edited manifest and table, and dist/, and is marked as no unpacked
// client (ProjectState.h). It gives way, with the reason in the log, when the
// package cannot be made this way (a damaged or unreadable package or dex
// file, a change whose row says apktool only): the caller takes apktool's
// road instead. A picture asked that is none fails the changes before any
// work, and a file that cannot be written fails the road (Unpack for the
// project directory, Build for the package): no other road would do better.
// When the code changes, the project directory holds the new dex files too.
// `onStep` is told of the build (apktool assembling changed code) and of the
// signing as they begin.
RoadResult rebrandInPlace(const JobContext& context, const Text& apkPath, const ProjectLayout& project,
                          const ChangeSet& changes, const SigningKey& key, KeystoreInAdvance* keystore = nullptr,
                          const StepListener& onStep = {});

// A client read once for the re-brands in place of many variants (a batch):
// its package opened, its compiled resources read, and its settings as its
// asset files, its manifest and its table give them. Only read once made, so
// that the variants' threads may share one: each re-brand edits a copy of the
// resources, and the archive is read at offsets of its own (no file position
// is shared).
struct ClientInPlace {
  Text apkPath;
  PackageInPlace package;
  ClientSettings settings;
};

// The client opened for the road (openPackageInPlace, whose refusal goes to
// `log`), its settings read from `assetFiles`, a project that holds the asset
// files taken out of that package (extractAssetFiles).
std::optional<ClientInPlace> openClientInPlace(JobLog& log, const Text& apkPath, const ProjectLayout& assetFiles);

// rebrandInPlace on a client opened once: `project` already holds the
// client's asset files (copyAssetFiles), and the package is not read again.
RoadResult rebrandInPlace(const JobContext& context, const ClientInPlace& client, const ProjectLayout& project,
                          const ChangeSet& changes, const SigningKey& key, KeystoreInAdvance* keystore = nullptr,
                          const StepListener& onStep = {});

}  // namespace pendrok
