// The paths of the work in hand: the program directory, the chosen package,
// the project directory it is unpacked into, and every file of the unpacked
// client that Pendrok reads or changes.
//
// Relative paths are kept as lists of names and joined with the native
// separator; a relative project path begins with a separator and is appended
// to the project directory as it stands (nothing is normalised).
#pragma once

#include <string>

#include "platform/Files.h"
#include "platform/Text.h"

namespace pendrok {

// Files of the unpacked client, relative to the project directory.
enum class ProjectFile {
  ApktoolYml,
  AndroidManifest,
  StringsXml,
  VersionDat,
  AutoUpdateIni,
  MyUpdateIni,
  ConstantSmali,
  NdlhApiCreatorSmali,
  IconHdpi,
  IconLdpi,
  IconMdpi,
  IconXhdpi,
  IconXxhdpi,
  IconXxxhdpi,
  LoadingBackground,
  LoginVideo,
};

// The relative path with its leading separator, for example "\res\values\strings.xml".
Text relativeProjectPath(ProjectFile file, char16_t separator = platform::kPathSeparator);

// The file's entry in the package, relative with '/' ("assets/autoupdate.ini").
std::string packageEntryName(ProjectFile file);

// projectDirectory + the relative path.
Text projectPath(const Text& projectDirectory, ProjectFile file,
                 char16_t separator = platform::kPathSeparator);

// Files in the program directory, in the forms their users join them.
enum class ProgramFile {
  ApktoolForUnpack,     // "apktool.jar"
  ApktoolForRepack,     // separator + "apktool.jar" (two separators in a row)
  Apksigner,            // "apksigner.jar"
  KeystoreForCheck,     // separator + "tavo.keystore" (existence test and generation)
  KeystoreForSigning,   // "tavo.keystore"
};
Text programPath(const Text& programDirectory, ProgramFile file,
                 char16_t separator = platform::kPathSeparator);

// The dist directory and its files.
Text distDirectory(const Text& projectDirectory, char16_t separator = platform::kPathSeparator);
Text buildOutputPath(const Text& projectDirectory, const Text& apkFileName,
                     char16_t separator = platform::kPathSeparator);
Text signedOutputPath(const Text& projectDirectory, const Text& apkFileName,
                      char16_t separator = platform::kPathSeparator);
Text buildOutputSignaturePath(const Text& projectDirectory, const Text& apkFileName,
                              char16_t separator = platform::kPathSeparator);   // + ".sig"
Text signedOutputIdsigPath(const Text& projectDirectory, const Text& apkFileName,
                           char16_t separator = platform::kPathSeparator);      // + ".idsig"

// The directory of an executable path: cut right after its last separator,
// which stays; a path without a separator stays whole.
Text directoryOfExecutable(const Text& executablePath, char16_t separator = platform::kPathSeparator);

// The running program's directory, ending in a separator; empty when the
// executable's path cannot be read. Computed afresh on every call.
Text programDirectory();


// What choosing a package fixes.
struct ApkChoice {
  Text projectDirectory;  // the path without its last four characters
  Text apkFileName;       // the text after the last separator
};
ApkChoice deriveFromApkPath(const Text& apkPath, char16_t separator = platform::kPathSeparator);

}  // namespace pendrok
