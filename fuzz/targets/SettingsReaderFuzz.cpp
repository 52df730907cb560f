// Input: strings.xml, version.dat, AndroidManifest.xml, autoupdate.ini,
// Constant.smali, NdlhAPICreator.smali, the xhdpi icon, the loading
// background, the login video (see ProjectFiles.h for missing files).
#include <array>
#include <cstdlib>
#include <utility>

#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzForm.h"
#include "fuzz/support/ProjectFiles.h"
#include "fuzz/support/ReferenceLines.h"
#include "fuzz/support/ReferenceText.h"
#include "fuzz/support/ReferenceUtf8.h"
#include "platform/CodePages.h"
#include "settings/SettingsReader.h"

namespace pendrok::fuzz {

namespace {

constexpr std::array kReadFiles{
    ProjectFile::StringsXml,    ProjectFile::VersionDat,          ProjectFile::AndroidManifest,
    ProjectFile::AutoUpdateIni, ProjectFile::ConstantSmali,       ProjectFile::NdlhApiCreatorSmali,
    ProjectFile::IconXhdpi,     ProjectFile::LoadingBackground,   ProjectFile::LoginVideo,
};
constexpr TextView kVideoBox = u"编辑框EX_背景视频";
constexpr TextView kVideoBoxBefore = u"(the video box before the reader ran)";

Text quotedAfter(const std::optional<Bytes>& file, TextView anchor) {
  return reference::textBetween(platform::decodeUtf8(file.value_or(Bytes())), anchor, u"\"", u"\"");
}

}  // namespace

void fuzzSettingsReader(BytesView data) {
  FuzzInput input(data);
  ::setenv("PENDROK_ANSI_CODEPAGE", "UTF-8", 1);
  FuzzForm& fuzzForm = FuzzForm::instance();
  MainForm& form = fuzzForm.form();
  std::array<std::optional<Bytes>, kReadFiles.size()> files;
  for (std::size_t i = 0; i < kReadFiles.size(); ++i) {
    files[i] = projectFileFrom(input);
    fuzzForm.setFile(kReadFiles[i], files[i]);
  }
  fuzzForm.kit().setText(kVideoBox, Text(kVideoBoxBefore));

  SettingsReader::fillForm(form);

  for (std::size_t i = 0; i < kReadFiles.size(); ++i) {
    check(fuzzForm.file(kReadFiles[i]) == files[i], "the settings reader changed a file");
  }
  const auto& [strings, version, manifest, ini, constant, creator, icon, background, video] = files;
  const Text appName = reference::textBetween(platform::decodeUtf8(strings.value_or(Bytes())),
                                              u"app_name", u">", u"<");
  check(form.boxText(form.编辑框EX_app名称) == appName, "application name");
  check(form.currentAppName() == appName, "remembered application name");
  check(form.boxText(form.编辑框EX_版本号) == platform::decodeAnsi(version.value_or(Bytes())),
        "version");
  check(form.boxText(form.编辑框EX_包名) == quotedAfter(manifest, u"package"), "package name");
  const Text registration = quotedAfter(constant, u"public static addressBaseUrl");
  check(form.boxText(form.编辑框EX_注册地址) == registration, "registration address");
  check(form.currentRegistrationAddress() == registration, "remembered registration address");
  Text sdkDomainLine;
  if (creator) {
    const reference::LineSpan line = reference::lineAt(*creator, 738);
    sdkDomainLine = reference::decodeUtf8(BytesView(*creator).substr(line.begin, line.end - line.begin));
  }
  const Text sdkDomain = reference::textBetween(sdkDomainLine, u"", u"\"", u"\"");
  check(form.boxText(form.编辑框EX_SDK域名) == sdkDomain, "SDK domain");
  check(fuzzForm.kit().picture(u"图片框EX_图标") == icon.value_or(Bytes()), "icon picture");
  check(fuzzForm.kit().picture(u"图片框EX_背景") == background.value_or(Bytes()),
        "background picture");
  check(form.iconSourcePath() == fuzzForm.path(ProjectFile::IconXhdpi), "icon source path");
  check(form.backgroundSourcePath() == fuzzForm.path(ProjectFile::LoadingBackground),
        "background source path");
  check(fuzzForm.kit().text(kVideoBox) ==
            (video ? fuzzForm.path(ProjectFile::LoginVideo) : Text(kVideoBoxBefore)),
        "login video box");
}

}  // namespace pendrok::fuzz
