#include "settings/ClientSettings.h"

#include <array>
#include <optional>

#include "settings/ApplicationName.h"
#include "settings/BrandPictures.h"
#include "settings/FileAccess.h"
#include "settings/IniFile.h"
#include "settings/LineFile.h"
#include "settings/PackageIdentifiers.h"
#include "settings/PicturePreview.h"
#include "settings/ProjectSettings.h"
#include "settings/ResourceTextEscapes.h"
#include "settings/TextOperations.h"
#include "workspace/ResourceIndex.h"

namespace pendrok {

namespace {

// Line `lineNumber` of a line file, or empty text when the file has fewer
// lines: such a class is not the one the SDK-domain change rewrites.
Text lineOf(const Text& path, int lineNumber) {
  LineFile file;
  Text line;
  if (file.open(path) && file.lineCount() >= lineNumber) line = file.readLine(lineNumber);
  file.close();
  return line;
}

// The text between the first `opening` at or after the first `anchor` and the
// next `closing` after it; empty text unless all three stand there (a value
// found without them would be some other text, which a change would replace).
Text textAfterAnchor(TextView text, TextView anchor, TextView opening, TextView closing) {
  const int anchorAt = findText(text, anchor, 0);
  if (anchorAt < 0) return {};
  const int openingAt = findText(text, opening, anchorAt);
  if (openingAt < 0) return {};
  const int closingAt = findText(text, closing, openingAt + static_cast<int>(opening.size()));
  if (closingAt < 0) return {};
  const int start = openingAt + static_cast<int>(opening.size());
  return subText(text, start, closingAt - start);
}

// The name the launcher shows: the label of <application>, as Android
// resolves it on the default device when it names a string (DefaultDevice.h:
// res/values when it defines the string, else the qualified folder that
// device picks). Without a manifest, the string app_name.
Text applicationName(const ProjectLayout& project, TextView manifest, const ResourceIndex& resources) {
  if (!fileExists(project.file(ProjectFile::AndroidManifest))) {
    const Text strings = readTextFile(project.file(ProjectFile::StringsXml));
    return stringResourceValueOf(textAfterAnchor(strings, kAppNameAnchor, u">", u"<"));
  }
  const std::optional<ApplicationLabel> label = applicationLabel(manifest);
  if (!label) return {};
  if (!label->stringName) return manifestAttributeValueOf(label->value);
  return stringResourceValueOf(shownStringResource(resources, *label->stringName).value_or(Text()));
}

// What the readers read, each file once: the manifest, the hot-update INI
// file and the resource folders.
struct ProjectSources {
  explicit ProjectSources(const ProjectLayout& project)
      : project(project),
        manifest(readTextFile(project.file(ProjectFile::AndroidManifest))),
        ini(IniFile::load(project.file(ProjectFile::AutoUpdateIni))),
        resources(ResourceIndex::of(project)) {}

  const ProjectLayout& project;
  Text manifest;
  IniFile ini;
  ResourceIndex resources;
};

Text readAppName(const ProjectSources& sources) {
  return applicationName(sources.project, sources.manifest, sources.resources);
}

// The whole file, line end included.
Text readVersion(const ProjectSources& sources) {
  return readAnsiTextFile(sources.project.file(ProjectFile::VersionDat));
}

Text readPackageName(const ProjectSources& sources) {
  const std::optional<TextSpan> package = manifestPackageValue(sources.manifest);
  return package ? Text(package->in(sources.manifest)) : Text();
}

Text readHotUpdateIp(const ProjectSources& sources) { return sources.ini.value(kIniSection, u"server1"); }
Text readPort(const ProjectSources& sources) { return sources.ini.value(kIniSection, u"port1"); }
Text readPatchAddress(const ProjectSources& sources) { return sources.ini.value(kIniSection, u"ResAddress"); }
Text readBackupAddress(const ProjectSources& sources) {
  return sources.ini.value(kIniSection, u"ResDefaultAddress");
}

Text readRegistrationAddress(const ProjectSources& sources) {
  return textAfterAnchor(readTextFile(sources.project.file(ProjectFile::ConstantSmali)), kRegistrationAnchor, u"\"",
                         u"\"");
}

// The first quoted text of its fixed line.
Text readSdkDomain(const ProjectSources& sources) {
  return textAfterAnchor(lineOf(sources.project.file(ProjectFile::NdlhApiCreatorSmali), kSdkDomainLine), u"", u"\"",
                         u"\"");
}

// The pictures wherever the resources keep them; without any, the paths
// their changes would fall back to.
Text readIcon(const ProjectSources& sources) {
  return previewPicture(sources.resources, launcherIcon(sources.manifest), kIconPreviewDensity)
      .value_or(sources.project.file(ProjectFile::IconXhdpi));
}

Text readBackground(const ProjectSources& sources) {
  return previewPicture(sources.resources, loadingBackground(), kBackgroundPreviewDensity)
      .value_or(sources.project.file(ProjectFile::LoadingBackground));
}

Text readLoginVideo(const ProjectSources& sources) {
  const Text video = sources.project.file(ProjectFile::LoginVideo);
  return fileExists(video) ? video : Text();
}

// A setting kept under an INI key (SettingInfo::ini): the key's value.
Text readIniKey(const ProjectSources& sources, const IniKey& key) {
  if (key.file == ProjectFile::AutoUpdateIni) return sources.ini.value(kIniSection, key.key);
  return IniFile::load(sources.project.file(key.file)).value(kIniSection, key.key);
}

// The reader of each setting not kept under an INI key, in the settings
// table's order; the table below is checked when the program is built, so a
// setting without its reader (or with two) stops the build.
struct SettingReader {
  Setting setting;
  Text (*read)(const ProjectSources&);
};

constexpr std::size_t kIniKeySettings = [] {
  std::size_t count = 0;
  for (const SettingInfo& info : kSettingsTable) count += info.ini.empty() ? 0 : 1;
  return count;
}();

constexpr std::array<SettingReader, kSettingCount - kIniKeySettings> kSettingReaders = {{
    {Setting::AppName, readAppName},
    {Setting::Version, readVersion},
    {Setting::PackageName, readPackageName},
    {Setting::HotUpdateIp, readHotUpdateIp},
    {Setting::Port, readPort},
    {Setting::PatchAddress, readPatchAddress},
    {Setting::BackupAddress, readBackupAddress},
    {Setting::RegistrationAddress, readRegistrationAddress},
    {Setting::SdkDomain, readSdkDomain},
    {Setting::Icon, readIcon},
    {Setting::Background, readBackground},
    {Setting::LoginVideo, readLoginVideo},
}};

constexpr bool everySettingHasItsReader() {
  std::size_t next = 0;
  for (const SettingInfo& info : kSettingsTable) {
    if (!info.ini.empty()) continue;
    if (next == kSettingReaders.size() || kSettingReaders[next].setting != info.setting ||
        kSettingReaders[next].read == nullptr) {
      return false;
    }
    ++next;
  }
  return next == kSettingReaders.size();
}
static_assert(everySettingHasItsReader(), "every row of the settings table needs its reader, in the table's order");

}  // namespace

ClientSettings readClientSettings(const ProjectLayout& project) {
  const ProjectSources sources(project);
  ClientSettings settings;
  for (const SettingReader& reader : kSettingReaders) settings.setValue(reader.setting, reader.read(sources));
  for (const SettingInfo& info : kSettingsTable) {
    if (!info.ini.empty()) settings.setValue(info.setting, readIniKey(sources, info.ini));
  }
  return settings;
}

}  // namespace pendrok
