// Input: strings.xml, version.dat, AndroidManifest.xml, autoupdate.ini,
// Constant.smali, NdlhAPICreator.smali, the xhdpi icon, the loading
// background, the login video (see ProjectFiles.h for missing files).
#include <array>
#include <cstdlib>
#include <utility>

#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzProject.h"
#include "fuzz/support/ProjectFiles.h"
#include "fuzz/support/ReferenceLines.h"
#include "fuzz/support/ReferenceText.h"
#include "fuzz/support/ReferenceUtf8.h"
#include "platform/CodePages.h"
#include "settings/ClientSettings.h"
#include "settings/ResourceTextEscapes.h"

namespace pendrok::fuzz {

namespace {

constexpr std::array kReadFiles{
    ProjectFile::StringsXml,    ProjectFile::VersionDat,          ProjectFile::AndroidManifest,
    ProjectFile::AutoUpdateIni, ProjectFile::ConstantSmali,       ProjectFile::NdlhApiCreatorSmali,
    ProjectFile::IconXhdpi,     ProjectFile::LoadingBackground,   ProjectFile::LoginVideo,
};
// The reference reading: the text between `opening` and `closing` after the
// anchor, and nothing unless all three are there.
Text between(const Text& text, TextView anchor, TextView opening, TextView closing) {
  const long long anchorAt = reference::findText(text, anchor, 0);
  if (anchorAt < 0) return {};
  const long long openingAt = reference::findText(text, opening, anchorAt);
  if (openingAt < 0 || reference::findText(text, closing, openingAt + 1) < 0) return {};
  return reference::textBetween(text, anchor, opening, closing);
}

Text afterAnchor(const std::optional<Bytes>& file, TextView anchor, TextView opening, TextView closing) {
  return between(platform::decodeUtf8(file.value_or(Bytes())), anchor, opening, closing);
}

// The text without blanks, backslashes and double quotes.
Text looseText(TextView text) {
  Text loose;
  for (const char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\\' || c == u'"') continue;
    loose += c;
  }
  return loose;
}

}  // namespace

void fuzzSettingsReader(BytesView data) {
  FuzzInput input(data);
  ::setenv("PENDROK_ANSI_CODEPAGE", "UTF-8", 1);
  FuzzProject& project = FuzzProject::instance();
  std::array<std::optional<Bytes>, kReadFiles.size()> files;
  for (std::size_t i = 0; i < kReadFiles.size(); ++i) {
    files[i] = projectFileFrom(input);
    project.setFile(kReadFiles[i], files[i]);
  }

  const ClientSettings settings = readClientSettings(project.layout());

  for (std::size_t i = 0; i < kReadFiles.size(); ++i) {
    check(project.file(kReadFiles[i]) == files[i], "the settings reader changed a file");
  }
  const auto& [strings, version, manifest, ini, constant, creator, icon, background, video] = files;
  // The name is the label of <application>: a text of the manifest, or of the
  // strings it names; without a manifest, the string app_name.
  const Text manifestText = platform::decodeUtf8(manifest.value_or(Bytes()));
  const Text stringsText = platform::decodeUtf8(strings.value_or(Bytes()));
  const Text& name = settings.value(Setting::AppName);
  if (!manifest) {
    check(name == afterAnchor(strings, u"app_name", u">", u"<"), "application name without a manifest");
  } else {
    // The name is read as the resource compiler reads it (entities, escapes,
    // blanks, markup inside the value): it stands in one of the two files as
    // written or as decoded, blanks, backslashes and quotes aside.
    const Text looseName = looseText(name);
    check(name.empty() || looseText(manifestText).find(looseName) != Text::npos ||
              looseText(stringsText).find(looseName) != Text::npos ||
              looseText(manifestAttributeValueOf(manifestText)).find(looseName) != Text::npos ||
              looseText(stringResourceValueOf(stringsText)).find(looseName) != Text::npos,
          "application name from the label");
  }
  check(settings.value(Setting::Version) == platform::decodeAnsi(version.value_or(Bytes())), "version");
  // The package attribute of <manifest>; a text without that tag, the first
  // quoted value after the first "package".
  if (manifestText.find(u"<manifest") == Text::npos) {
    check(settings.value(Setting::PackageName) == afterAnchor(manifest, u"package", u"\"", u"\""), "package name");
  } else {
    check(manifestText.find(settings.value(Setting::PackageName)) != Text::npos, "package name from the manifest");
  }
  check(settings.value(Setting::RegistrationAddress) ==
            afterAnchor(constant, u"public static addressBaseUrl", u"\"", u"\""),
        "registration address");
  // The line only when the class has that many lines.
  Text sdkDomainLine;
  if (creator && reference::linesOf(*creator).size() >= 738) {
    const reference::LineSpan line = reference::lineAt(*creator, 738);
    sdkDomainLine = reference::decodeUtf8(BytesView(*creator).substr(line.begin, line.end - line.begin));
  }
  check(settings.value(Setting::SdkDomain) == between(sdkDomainLine, u"", u"\"", u"\""),
        "SDK domain");
  check(settings.value(Setting::Icon) == project.path(ProjectFile::IconXhdpi), "icon file");
  check(settings.value(Setting::Background) == project.path(ProjectFile::LoadingBackground), "background file");
  check(settings.value(Setting::LoginVideo) == (video ? project.path(ProjectFile::LoginVideo) : Text()),
        "login video");
}

}  // namespace pendrok::fuzz
