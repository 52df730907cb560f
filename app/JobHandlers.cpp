// The form's job buttons: each takes the project and runs its step of the
// road on a thread of its own, which writes the step's lines; what the step's
// outcome means for the window (the settings shown, a message box, an opened
// folder) is done here.
#include "app/MainForm.h"
#include "app/ToolsCheck.h"
#include "road/RoadChoice.h"
#include "workspace/ProjectState.h"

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
  launchJob(JobKind::Decompile, [this, apkPath, project = project()] {
    const ToolOutcome outcome = unpackStep(jobContext(), apkPath, project);
    // apktool decodes the whole client, code and all: it needs Java.
    if (!outcome.succeeded && !javaOnSearchPath()) log_.append(Text(kUnpackNeedsJava));
    // Only a whole unpack is shown: after a failure the earlier project is
    // still there, as the form shows it.
    if (outcome.succeeded) {
      {
        std::lock_guard lock(stateMutex_);
        packageSettings_.reset();
      }
      fillForm();
      showMode();
      services_.shellOpen(project.projectDirectory());
    }
    return outcome.succeeded;
  });
}

bool MainForm::projectAtHand(TextView work, bool needsUnpackedClient) {
  const ProjectLayout project = this->project();
  const Text failed = u"\r\n" + Text(work) + u"失败";
  switch (projectState(project)) {
    case ProjectState::NotChosen:
      log_.appendFailure(failed + u"，还没有项目：请先选择apk文件" + (needsUnpackedClient ? u"并反编译" : u"") + u"\r\n");
      return false;
    case ProjectState::Missing:
      if (!needsUnpackedClient) return true;
      log_.appendFailure(failed + u"，还没有项目：" + project.projectDirectory() + u" 不存在，请先反编译\r\n");
      return false;
    case ProjectState::RebrandWork:
      if (!needsUnpackedClient) return true;
      log_.appendFailure(failed + u"：" + project.projectDirectory() +
                         u" 是不经反编译换皮留下的目录（只有改动过的文件和 dist），不是反编译的项目，请先反编译\r\n");
      return false;
    case ProjectState::Unpacked:
      break;
  }
  return true;
}

void MainForm::startBuild() {
  if (!beginJob(JobKind::Build)) return;
  // apktool would be pointed at no project, and fail with a stack trace.
  if (!projectAtHand(roadStepTitle(RoadStep::Build), true)) {
    endJob(JobKind::Build, false);
    return;
  }
  launchJob(JobKind::Build, [this, project = project()] {
    if (!buildStep(jobContext(), project).succeeded) {
      if (!javaOnSearchPath()) log_.append(u"\r\napktool 的编译需要Java，未找到 java（不在搜索路径中）\r\n");
      return false;
    }
    log_.append(u"\r\n已生成未签名的安装包：" + project.buildOutput() + u"\r\n");
    return true;
  });
}

void MainForm::startSigning() {
  if (!beginJob(JobKind::Sign)) return;
  // Without a package there is no build to sign (a project without one gets the box below).
  if (!projectAtHand(roadStepTitle(RoadStep::Sign), false)) {
    endJob(JobKind::Sign, false);
    return;
  }
  // The keystore is made, when missing, on the job's thread: making its key
  // takes a moment, and the window answers meanwhile.
  launchJob(JobKind::Sign, [this, project = project()] {
    const JobContext context = jobContext();
    switch (signStep(context, project, services_.signingKey(context.programDirectory))) {
      case SignStepResult::Signed:
        log_.append(u"\r\n已生成安装包：" + project.signedOutput() + u"\r\n");
        services_.shellOpen(project.distDirectory());
        return true;
      case SignStepResult::MissingBuildOutput:
        kit_.MsgBox_Ex(u"错误", u"apk不存在，无法签名", u"确认");
        return false;
      case SignStepResult::NoKeystore:
      case SignStepResult::Failed:
      case SignStepResult::CheckFailed:  // the signed package stays for inspection
        return false;
    }
    return false;
  });
}

}  // namespace pendrok
