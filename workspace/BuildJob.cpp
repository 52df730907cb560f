// The repack: apktool builds the project directory into dist/<package>.
#include "app/MainForm.h"
#include "settings/FileAccess.h"
#include "workspace/Workspace.h"
#include "workspace/tools/Apktool.h"

namespace pendrok {

namespace {

void buildJob(MainForm& form) {
  const Text programDirectory = form.services().programDirectory();
  const Text project = form.projectDirectory();
  const Text apkFileName = form.apkFileName();
  int exitCode = -1;
  bool ran = form.runner().run(Apktool::build(programDirectory, project, apkFileName,
                                              Apktool::acceptsUseAapt1(programDirectory)),
                               &exitCode);
  if (ran) form.log().append(u"\r\n==========完成==========\r\n");
  form.endJob(MainForm::JobKind::Build,
              ran && exitCode == 0 && fileExists(buildOutputPath(project, apkFileName)));
}

}  // namespace

void MainForm::startBuild() {
  if (!beginJob(JobKind::Build)) return;
  log_.append(u"\r\n开始编译……\r\n");
  launchJob(JobKind::Build, &buildJob);
}

}  // namespace pendrok
