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
// are changed in the dex files that define their classes, and only in those:
// apktool decodes and assembles their code alone (CodeConstants.h).
//
// A client that obfuscated or modern resources would stop apktool's
// rebuild goes this way unharmed: no resource is decoded or rebuilt.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "road/KeystoreInAdvance.h"
#include "road/ProjectRoad.h"
#include "settings/ChangeSet.h"
#include "settings/SettingChanges.h"
#include "workspace/ProjectLayout.h"
#include "workspace/package/BinaryXml.h"
#include "workspace/package/ResourceTable.h"
#include "workspace/package/ZipArchive.h"

namespace pendrok {

// The log line of a re-brand that took this road.
inline constexpr TextView kBinaryRoadLine = u"\r\n直接修改安装包的清单、资源表和文件（未调用apktool）\r\n";

// "\r\n无法直接修改安装包：<why>，改用apktool\r\n"
void logBinaryRoadRefused(JobLog& log, TextView why);

// The package's binary manifest and resource table, read. A package without
// a resource table has none here.
struct CompiledResources {
  BinaryXml manifest;
  std::optional<ResourceTable> table;
};

// Reads AndroidManifest.xml and resources.arsc out of the package; nullopt,
// with the reason in the operator's words in `why`, when either is damaged
// or missing (the manifest) or the archive cannot be read.
std::optional<CompiledResources> readCompiledResources(const ZipArchive& archive, Text& why);

// The manifest's package attribute; empty when it has none.
Text manifestPackage(const BinaryXml& manifest);
// The application's name as the launcher shows it: <application>'s literal
// label, or its string in the table's default configuration (else the first
// that has one); empty when there is none.
Text applicationName(const CompiledResources& resources);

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
// - a new package: the package attribute; every component name relative to
//   the package (".Main", "Main") made absolute with the old package first,
//   so that each still names its class; each provider authority, and each
//   permission, permission group and tree the client defines, under the old
//   package, moved under the new one with every place that names it.
// A value equal to the current one changes nothing.
BinaryIdentityOutcome renameInPlace(CompiledResources& resources, const std::optional<Text>& newName,
                                    const std::optional<Text>& newPackage);

// The package entries that show the launcher icon (<application>'s icon and
// round icon, in every configuration; an adaptive icon's foreground and
// background pictures) and the loading background ("myloadingbg" drawable,
// every configuration). Empty when the client has none.
std::vector<std::string> iconEntries(const CompiledResources& resources, const ZipArchive& archive);
std::vector<std::string> backgroundEntries(const CompiledResources& resources);

// Whether one of the package's dex files holds `value` as a string of its
// string table (a const-string in the code may name it).
bool codeHoldsString(const ZipArchive& archive, TextView value);

// The whole re-brand on this road into the project's dist/<package>, then
// signed: the project directory is made afresh and holds the asset files,
// the edited manifest and table, and dist/. nullopt, with the reason in the
// log, when the package cannot be made this way (a damaged or unreadable
// package, code that names an identifier the package moves): the caller
// takes apktool's road instead. When the code changes, the project directory
// holds the new dex files too.
// `onStep` is told of the build (apktool assembling changed code) and of the
// signing as they begin.
std::optional<RoadOutcome> rebrandInPlace(const JobContext& context, const Text& apkPath,
                                          const ProjectLayout& project, const ChangeSet& changes,
                                          const SigningKey& key, KeystoreInAdvance* keystore = nullptr,
                                          const StepListener& onStep = {});

}  // namespace pendrok
