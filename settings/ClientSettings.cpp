#include "settings/ClientSettings.h"

#include "settings/ApplicationName.h"
#include "settings/BrandPictures.h"
#include "settings/FileAccess.h"
#include "settings/IniFile.h"
#include "settings/LineFile.h"
#include "settings/PackageIdentifiers.h"
#include "settings/ProjectSettings.h"
#include "settings/ResourceTextEscapes.h"
#include "settings/TextOperations.h"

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

// The name the launcher shows: the label of <application>, as the default
// language's strings.xml defines it when it names a string. Without a
// manifest, the string app_name.
Text applicationName(const ProjectLayout& project, TextView manifest) {
  const Text strings = readTextFile(project.file(ProjectFile::StringsXml));
  if (!fileExists(project.file(ProjectFile::AndroidManifest))) {
    return stringResourceValueOf(textAfterAnchor(strings, kAppNameAnchor, u">", u"<"));
  }
  const std::optional<ApplicationLabel> label = applicationLabel(manifest);
  if (!label) return {};
  if (!label->stringName) return manifestAttributeValueOf(label->value);
  return stringResourceValueOf(stringResourceValue(strings, *label->stringName).value_or(Text()));
}

}  // namespace

ClientSettings readClientSettings(const ProjectLayout& project) {
  ClientSettings settings;
  auto set = [&settings](Setting setting, Text value) { settings.setValue(setting, std::move(value)); };

  // The whole file, line end included.
  set(Setting::Version, readAnsiTextFile(project.file(ProjectFile::VersionDat)));
  const Text manifest = readTextFile(project.file(ProjectFile::AndroidManifest));
  set(Setting::AppName, applicationName(project, manifest));
  const std::optional<TextSpan> package = manifestPackageValue(manifest);
  set(Setting::PackageName, package ? Text(package->in(manifest)) : Text());

  const IniFile ini = IniFile::load(project.file(ProjectFile::AutoUpdateIni));
  set(Setting::HotUpdateIp, ini.value(kIniSection, u"server1"));
  set(Setting::Port, ini.value(kIniSection, u"port1"));
  set(Setting::BackupIp, ini.value(kIniSection, u"DefaultServerIp"));
  set(Setting::PatchAddress, ini.value(kIniSection, u"ResAddress"));
  set(Setting::BackupAddress, ini.value(kIniSection, u"ResDefaultAddress"));

  set(Setting::RegistrationAddress,
      textAfterAnchor(readTextFile(project.file(ProjectFile::ConstantSmali)), kRegistrationAnchor,
                      u"\"", u"\""));
  // The first quoted text of its fixed line.
  set(Setting::SdkDomain,
      textAfterAnchor(lineOf(project.file(ProjectFile::NdlhApiCreatorSmali), kSdkDomainLine), u"", u"\"", u"\""));

  // The pictures wherever the resources keep them; without any, the paths
  // their changes would fall back to.
  const ResourceIndex resources = ResourceIndex::of(project);
  set(Setting::Icon, previewPicture(resources, launcherIcon(manifest), u"xhdpi")
                         .value_or(project.file(ProjectFile::IconXhdpi)));
  set(Setting::Background, previewPicture(resources, loadingBackground(), u"mdpi")
                               .value_or(project.file(ProjectFile::LoadingBackground)));
  const Text video = project.file(ProjectFile::LoginVideo);
  if (fileExists(video)) set(Setting::LoginVideo, video);
  return settings;
}

}  // namespace pendrok
