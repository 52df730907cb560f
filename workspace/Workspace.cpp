// The paths of the work in hand. Nothing here touches the file system: every
// path is plain text joined as it stands, so both one separator and two in a
// row (the program-file forms) occur and are kept.
#include "workspace/Workspace.h"

#include <algorithm>
#include <vector>

#include "platform/CodePages.h"
#include "platform/Environment.h"

namespace pendrok {

namespace {

struct ProjectFileEntry {
  ProjectFile file;
  std::vector<TextView> names;
};

// Every file of the unpacked client that Pendrok reads or changes, as the
// names on its way down from the project directory.
const std::vector<ProjectFileEntry>& projectFileTable() {
  // Built once, on the first call, and shared from then on. A new ProjectFile value needs a row
  // here, or its relative path comes out empty.
  static const std::vector<ProjectFileEntry> table = {
      {ProjectFile::ApktoolYml, {u"apktool.yml"}},
      {ProjectFile::AndroidManifest, {u"AndroidManifest.xml"}},
      {ProjectFile::StringsXml, {u"res", u"values", u"strings.xml"}},
      {ProjectFile::VersionDat, {u"assets", u"version.dat"}},
      {ProjectFile::AutoUpdateIni, {u"assets", u"updatebase", u"ini", u"autoupdate.ini"}},
      {ProjectFile::MyUpdateIni, {u"assets", u"updatebase", u"ini", u"myupdate.ini"}},
      {ProjectFile::ConstantSmali,
       {u"smali", u"com", u"nd", u"commplatform", u"constant", u"Constant.smali"}},
      {ProjectFile::NdlhApiCreatorSmali, {u"smali", u"com", u"lh", u"cn", u"NdlhAPICreator.smali"}},
      {ProjectFile::IconHdpi, {u"res", u"drawable-hdpi", u"ic_launcher.png"}},
      {ProjectFile::IconLdpi, {u"res", u"drawable-ldpi", u"ic_launcher.png"}},
      {ProjectFile::IconMdpi, {u"res", u"drawable-mdpi", u"ic_launcher.png"}},
      {ProjectFile::IconXhdpi, {u"res", u"drawable-xhdpi", u"ic_launcher.png"}},
      {ProjectFile::IconXxhdpi, {u"res", u"drawable-xxhdpi", u"ic_launcher.png"}},
      {ProjectFile::IconXxxhdpi, {u"res", u"drawable-xxxhdpi", u"ic_launcher.png"}},
      {ProjectFile::LoadingBackground, {u"res", u"drawable-mdpi", u"myloadingbg.png"}},
      {ProjectFile::LoginVideo, {u"assets", u"sound", u"video", u"login.mp4"}},
  };
  return table;
}

// Each name preceded by the separator.
Text joinBelow(const std::vector<TextView>& names, char16_t separator) {
  // The separator goes before each name, the first included, so the result can be appended
  // straight to a directory that does not end in one.
  Text path;
  for (TextView name : names) {
    path += separator;
    path += name;
  }
  return path;
}

}  // namespace

Text relativeProjectPath(ProjectFile file, char16_t separator) {
  const auto& table = projectFileTable();
  auto entry = std::find_if(table.begin(), table.end(),
                            [file](const ProjectFileEntry& e) { return e.file == file; });
  // For a file without a row the path is empty, and projectPath then returns the project directory
  // itself.
  return entry == table.end() ? Text() : joinBelow(entry->names, separator);
}

std::string packageEntryName(ProjectFile file) {
  const Text relative = relativeProjectPath(file, u'/');
  return platform::encodeUtf8(relative.substr(relative.starts_with(u'/') ? 1 : 0));
}

Text projectPath(const Text& projectDirectory, ProjectFile file, char16_t separator) {
  return projectDirectory + relativeProjectPath(file, separator);
}

Text programPath(const Text& programDirectory, ProgramFile file, char16_t separator) {
  // `programDirectory` is expected to end in a separator, as directoryOfExecutable leaves it. From
  // "C:\p\" the plain forms give "C:\p\apktool.jar" and the doubled ones "C:\p\\apktool.jar".
  const Text doubled = programDirectory + separator;
  switch (file) {
    case ProgramFile::ApktoolForUnpack: return programDirectory + u"apktool.jar";
    case ProgramFile::ApktoolForRepack: return doubled + u"apktool.jar";
    case ProgramFile::Apksigner: return programDirectory + u"apksigner.jar";
    case ProgramFile::KeystoreForCheck: return doubled + u"tavo.keystore";
    case ProgramFile::KeystoreForSigning: return programDirectory + u"tavo.keystore";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return {};
}

Text distDirectory(const Text& projectDirectory, char16_t separator) {
  // The closing separator is needed: the output paths append the file name directly.
  return projectDirectory + separator + u"dist" + separator;
}

Text buildOutputPath(const Text& projectDirectory, const Text& apkFileName, char16_t separator) {
  return distDirectory(projectDirectory, separator) + apkFileName;
}

Text signedOutputPath(const Text& projectDirectory, const Text& apkFileName, char16_t separator) {
  // The prefix keeps the signed package apart from the build's output in the same folder:
  // "game.apk" is signed as "new_game.apk".
  return distDirectory(projectDirectory, separator) + u"new_" + apkFileName;
}

Text buildOutputSignaturePath(const Text& projectDirectory, const Text& apkFileName,
                              char16_t separator) {
  // Appended to the full name, extension included: "game.apk.sig".
  return buildOutputPath(projectDirectory, apkFileName, separator) + u".sig";
}

Text signedOutputIdsigPath(const Text& projectDirectory, const Text& apkFileName,
                           char16_t separator) {
  // Follows the signed package, not the build's output: "new_game.apk.idsig".
  return signedOutputPath(projectDirectory, apkFileName, separator) + u".idsig";
}

Text directoryOfExecutable(const Text& executablePath, char16_t separator) {
  auto last = executablePath.rfind(separator);
  // The separator is kept by the + 1: "C:\p\tool.exe" gives "C:\p\".
  return last == Text::npos ? executablePath : executablePath.substr(0, last + 1);
}

Text programDirectory() {
  Text executable = platform::executablePath();
  if (executable.empty()) return {};
  return directoryOfExecutable(executable);
}

ApkChoice deriveFromApkPath(const Text& apkPath, char16_t separator) {
  constexpr std::size_t kExtensionLength = 4;
  ApkChoice choice;
  // The last four characters are cut whatever they are, so callers should have checked the
  // extension with hasExtension. "C:\a\game.apk" gives "C:\a\game"; a path of four characters or
  // fewer leaves the project directory empty.
  if (apkPath.size() > kExtensionLength) {
    choice.projectDirectory = apkPath.substr(0, apkPath.size() - kExtensionLength);
  }
  auto last = apkPath.rfind(separator);
  choice.apkFileName = last == Text::npos ? apkPath : apkPath.substr(last + 1);
  return choice;
}

}  // namespace pendrok
