// Replacing the launcher icon (at every density), the loading background and
// the login video by the files the operator picked.
#include <initializer_list>

#include "app/MainForm.h"
#include "settings/FileAccess.h"
#include "workspace/Workspace.h"

namespace pendrok {

namespace {

// Copies the source to every target, creating missing directories; true when
// every copy succeeded. Without a chosen package there is no project to copy
// into (the targets would land at the root of the file system).
bool copyToProject(const Text& project, const Text& source, std::initializer_list<ProjectFile> targets) {
  if (project.empty()) return false;
  bool copied = true;
  for (ProjectFile target : targets) {
    copied = copyFileCreatingDirectories(source, projectPath(project, target)) && copied;
  }
  return copied;
}

// "\r\n修改<what>成功\r\n", or the failure line that names the likely cause.
void reportCopy(LogPanel& log, bool copied, TextView what) {
  if (copied) {
    log.append(u"\r\n修改" + Text(what) + u"成功\r\n");
  } else {
    log.appendFailure(u"\r\n修改" + Text(what) + u"失败，请检查文件是否存在\r\n");
  }
}

}  // namespace

void MainForm::changeIcon() {
  if (!projectWorkAllowed()) return;
  bool copied = copyToProject(projectDirectory(), iconSourcePath(),
                              {ProjectFile::IconHdpi, ProjectFile::IconLdpi, ProjectFile::IconMdpi,
                               ProjectFile::IconXhdpi, ProjectFile::IconXxhdpi, ProjectFile::IconXxxhdpi});
  reportCopy(log_, copied, u"图标");
}

void MainForm::changeBackground() {
  if (!projectWorkAllowed()) return;
  bool copied = copyToProject(projectDirectory(), backgroundSourcePath(), {ProjectFile::LoadingBackground});
  reportCopy(log_, copied, u"背景");
}

void MainForm::changeLoginVideo() {
  if (!projectWorkAllowed()) return;
  bool copied = copyToProject(projectDirectory(), videoSourcePath(), {ProjectFile::LoginVideo});
  reportCopy(log_, copied, u"背景视频");
}

}  // namespace pendrok
