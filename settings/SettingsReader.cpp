#include "settings/SettingsReader.h"

#include "app/MainForm.h"
#include "settings/FileAccess.h"
#include "settings/IniProfile.h"
#include "settings/LineFile.h"
#include "settings/ProjectSettings.h"
#include "settings/TextOperations.h"
#include "workspace/Workspace.h"

namespace pendrok {

namespace {

// Line `lineNumber` of a line file (the last line when it has fewer), or empty text.
Text lineOf(const Text& path, int lineNumber) {
  LineFile file;
  Text line;
  if (file.open(path)) line = file.readLine(lineNumber);
  file.close();
  return line;
}

}  // namespace

void SettingsReader::fillForm(MainForm& form) {
  const Text project = form.projectDirectory();
  auto path = [&project](ProjectFile file) { return projectPath(project, file); };

  // 1. Application name, remembered as the text the name change replaces.
  form.setBoxText(form.编辑框EX_app名称,
                  textBetween(readTextFile(path(ProjectFile::StringsXml)), kAppNameAnchor, u">", u"<"));
  form.setCurrentAppName(form.boxText(form.编辑框EX_app名称));

  // 2. Version: the whole file, line end included.
  form.setBoxText(form.编辑框EX_版本号, readAnsiTextFile(path(ProjectFile::VersionDat)));

  // 3. Package: the first quoted value after the first "package".
  form.setBoxText(form.编辑框EX_包名, textBetween(readTextFile(path(ProjectFile::AndroidManifest)),
                                                kPackageAnchor, u"\"", u"\""));

  // 4-8. The update servers.
  const Text ini = path(ProjectFile::AutoUpdateIni);
  form.setBoxText(form.编辑框EX_热更ip, iniReadString(ini, kIniSection, u"server1"));
  form.setBoxText(form.编辑框EX_端口, iniReadString(ini, kIniSection, u"port1"));
  form.setBoxText(form.编辑框EX_备用IP, iniReadString(ini, kIniSection, u"DefaultServerIp"));
  form.setBoxText(form.编辑框EX_补丁地址, iniReadString(ini, kIniSection, u"ResAddress"));
  form.setBoxText(form.编辑框EX_备用地址, iniReadString(ini, kIniSection, u"ResDefaultAddress"));

  // 9. Registration address, remembered as the text its change replaces.
  form.setBoxText(form.编辑框EX_注册地址,
                  textBetween(readTextFile(path(ProjectFile::ConstantSmali)), kRegistrationAnchor,
                              u"\"", u"\""));
  form.setCurrentRegistrationAddress(form.boxText(form.编辑框EX_注册地址));

  // 10. SDK domain: the first quoted text of its fixed line.
  form.setBoxText(form.编辑框EX_SDK域名,
                  textBetween(lineOf(path(ProjectFile::NdlhApiCreatorSmali), kSdkDomainLine), u"",
                              u"\"", u"\""));

  // 11-12. Icon and loading background: shown, and remembered as the files
  // their changes copy until the operator picks others.
  const Text icon = path(ProjectFile::IconXhdpi);
  form.kit().SetAttribute_PictureBoxEx(form.图片框EX_图标, readFileBytes(icon));
  form.setIconSourcePath(icon);
  const Text background = path(ProjectFile::LoadingBackground);
  form.kit().SetAttribute_PictureBoxEx(form.图片框EX_背景, readFileBytes(background));
  form.setBackgroundSourcePath(background);

  // 13. Login video: its path, only when the project has one.
  const Text video = path(ProjectFile::LoginVideo);
  if (fileExists(video)) form.setBoxText(form.编辑框EX_背景视频, video);
}

}  // namespace pendrok
