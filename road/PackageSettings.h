// The settings of a client read from its package, which is never unpacked:
// what the form and `show` need before (or without) apktool's whole unpack.
//
// Everything but the code is read in this process, in one pass that runs no
// tool:
// - the package and the identifiers from the binary manifest, the name as the
//   launcher shows it from the manifest and the resource table (on the
//   default device, DefaultDevice.h);
// - the INI and text settings from the asset files, the only entries of
//   assets/ taken out (assetsOnlyFiles), read by the settings reader as in a
//   project;
// - the icon and the background: of the picture entries the table names, the
//   one the settings reader would show in a project (the icon in xhdpi, the
//   background in mdpi, else the largest), taken out, and only that one; the
//   login video, when the package has one.
// The two settings kept in code (the SDK domain, the registration address)
// need apktool, and so Java: a second step decodes only the dex files that
// define their classes (CodeConstants: `apktool d -r` of each alone) and reads
// them from the smali as the settings reader does. Without Java they are
// marked as needing it, and nothing fails.
//
// A split set (.xapk, .apks, .apkm, a folder; SplitSet.h) is read as Android
// would see it installed: the manifest of the base, the name across the base
// and every split's table, the pictures from whichever split holds them, the
// asset files from the base or else the first split (an asset pack) that
// holds them.
//
// Files: everything taken out lies in a scratch directory of the caller's,
// laid out as a project would be (assets/..., res/<folder>/<name>.png as
// apktool names them), so that the pictures and the video are files the form
// can show. The first step makes it afresh; the caller removes it when the
// files are no longer shown.
//
// Threads: no state is shared. Each call works only on its arguments and its
// own scratch directory and hands back a value, so readings of different
// packages (or of one package into different scratch directories) may run
// at once on any threads; two readings into one scratch directory are the
// caller's to prevent. readCodeSettings writes the log through the context
// (JobLog is safe from any thread) and may be cancelled through it.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "package/ZipArchive.h"
#include "platform/Text.h"
#include "settings/ClientSettings.h"
#include "settings/SettingsTable.h"
#include "workspace/ProjectJobs.h"

namespace pendrok {

// How a setting came out of the package.
enum class SettingState {
  Known,      // read: the value is the client's
  InCode,     // kept in code and not read yet: readCodeSettings reads it
  NeedsJava,  // kept in code, and there is no Java (or no apktool.jar) to decode it: `why` says which
  Missing,    // the package does not hold it: `why` says where it was looked for
};

struct SettingReading {
  SettingState state = SettingState::Missing;
  Text why;  // empty when Known or InCode; in the operator's words otherwise
};

struct PackageSettings {
  Text packagePath;       // as given: the package, or the split set
  bool splitSet = false;  // the path names a split set
  Text scratchDirectory;  // where the taken-out files lie
  ZipPlace codePackage{Text()};  // the package whose dex files hold the code (a set's base, maybe where it lies)

  // As readClientSettings gives them of the unpacked project: the pictures
  // and the video as the files taken out into the scratch directory. A
  // setting that is not Known is empty text.
  ClientSettings values;
  std::array<SettingReading, kSettingCount> readings;

  const SettingReading& reading(Setting setting) const { return readings[static_cast<std::size_t>(setting)]; }
  bool known(Setting setting) const { return reading(setting).state == SettingState::Known; }
  // The settings in that state, in the settings table's order.
  std::vector<Setting> inState(SettingState state) const;
};

// The first step, in this process: every setting but the two kept in code,
// which are left InCode. nullopt, with the reason in the operator's words in
// `why`, when the package (or the set) cannot be read at all: no such file,
// no zip archive, a damaged or missing manifest or table, a set whose parts
// make no client, a scratch directory that cannot be written. `packagePath`
// is an .apk, or a split set (splitSetKindOf).
std::optional<PackageSettings> readPackageSettings(const Text& packagePath, const Text& scratchDirectory, Text& why);

// The second step: the settings still InCode, from a decode of only the dex
// files that define their classes (CodeConstants), with the decode's lines
// in the context's log. `javaFound` is what the tools check found (the front
// end's to tell: the core reads no environment). A class that no dex file
// defines makes its setting Missing; without Java, or without apktool.jar in
// the program directory, the others become NeedsJava and nothing is decoded
// or logged; a decode that failed or was cancelled (the log says why, a java
// that cannot be started among the causes) makes them Missing. Nothing here
// fails the reading. A split set's parts taken out for the reading are
// removed afterwards; the files shown stay.
void readCodeSettings(const JobContext& context, PackageSettings& settings, bool javaFound);

// Where the front ends take a package's files out when they read it: beside
// the package (or the set), its path followed by ".settings"
// ("client.apk.settings"). Never the project directory, which an unpack or
// a re-brand owns.
Text packageSettingsDirectory(const Text& packagePath);

// Both steps: what `show` prints.
std::optional<PackageSettings> readPackageSettings(const JobContext& context, const Text& packagePath,
                                                   const Text& scratchDirectory, bool javaFound, Text& why);

// The log's line that the settings come from the package, not from an
// unpacked project: "\r\n已从安装包读取设置（未反编译）：<path>\r\n".
Text packageSettingsLine(const PackageSettings& settings);

// The line naming the settings that need Java, with the reason:
// "\r\nSDK域名、注册地址需要Java才能读取（<why>）\r\n"; empty when none does.
Text needsJavaLine(const PackageSettings& settings);

}  // namespace pendrok
