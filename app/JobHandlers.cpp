// The form's job buttons: each appends its start line, takes the project and
// runs its job on a thread of its own; what the job's outcome means for the
// window (the settings shown, a message box, an opened folder) is done here.
#include "app/MainForm.h"

namespace pendrok {

void MainForm::startDecompile() {
  if (!beginJob(JobKind::Decompile)) return;
  // Without a package apktool would be pointed at nothing while -f deletes
  // the last project directory.
  const Text apkPath = boxText(编辑框EX_APK路径);
  if (apkPath.empty()) {
    log_.appendFailure(u"\r\n反编译失败，请先选择apk文件\r\n");
    endJob(JobKind::Decompile, false);
    return;
  }
  log_.append(u"\r\n开始反编译……\r\n");
  launchJob(JobKind::Decompile, [this, apkPath, project = project()] {
    const ToolOutcome outcome = unpackPackage(jobContext(), apkPath, project);
    if (outcome.ran && !outcome.endedEarly) {
      fillForm();
      services_.shellOpen(project.projectDirectory());
    }
    return outcome.succeeded;
  });
}

void MainForm::startBuild() {
  if (!beginJob(JobKind::Build)) return;
  log_.append(u"\r\n开始编译……\r\n");
  launchJob(JobKind::Build, [this, project = project()] { return buildPackage(jobContext(), project).succeeded; });
}

void MainForm::startSigning() {
  if (!beginJob(JobKind::Sign)) return;
  const JobContext context = jobContext();
  const SigningKey key = services_.signingKey(context.programDirectory);
  if (!ensureKeystore(context, key)) {
    endJob(JobKind::Sign, false);
    return;
  }
  log_.append(u"\r\n开始急速签名……\r\n");
  launchJob(JobKind::Sign, [this, key, project = project()] {
    switch (signPackage(jobContext(), project, key)) {
      case SigningResult::Signed:
        services_.shellOpen(project.distDirectory());
        return true;
      case SigningResult::MissingBuildOutput:
        kit_.MsgBox_Ex(u"错误", u"apk不存在，无法签名", u"确认");
        return false;
      default:
        return false;
    }
  });
}

}  // namespace pendrok
