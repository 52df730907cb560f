// Signing: the keystore is made on first use (on the window's thread), then
// apksigner signs dist/<package> into dist/new_<package> on a job thread.
#include <optional>

#include "app/MainForm.h"
#include "platform/Files.h"
#include "settings/FileAccess.h"
#include "workspace/Keystore.h"
#include "workspace/Workspace.h"
#include "workspace/tools/Apksigner.h"
#include "workspace/tools/Keytool.h"

namespace pendrok {

namespace {

void signingJob(MainForm& form) {
  const Text programDirectory = form.services().programDirectory();
  const Text project = form.projectDirectory();
  const Text apkFileName = form.apkFileName();
  const Text buildOutput = buildOutputPath(project, apkFileName);
  if (!fileExists(buildOutput)) {
    form.kit().MsgBox_Ex(u"错误", u"apk不存在，无法签名", u"确认");
    form.endJob(MainForm::JobKind::Sign, false);
    return;
  }

  const Text signedOutput = signedOutputPath(project, apkFileName);
  const std::optional<std::int64_t> before = platform::modificationTimeNs(signedOutput);
  int exitCode = -1;
  bool ran = form.runner().run(
      Apksigner::sign(programDirectory, keystorePaths(programDirectory).forSigning,
                      form.services().keystorePassword, signedOutput, buildOutput),
      &exitCode);
  if (!ran) {
    form.endJob(MainForm::JobKind::Sign, false);
    return;
  }

  // The unsigned package is the only copy of the build: it goes only once
  // apksigner has written a new signed package.
  const std::optional<std::int64_t> after = platform::modificationTimeNs(signedOutput);
  bool signedNow = exitCode == 0 && after && (!before || *after != *before);
  if (signedNow) {
    form.log().append(u"\r\n==========完成==========\r\n");
    deleteFile(buildOutput);
    deleteFile(buildOutputSignaturePath(project, apkFileName));
    deleteFile(signedOutputIdsigPath(project, apkFileName));
    form.services().shellOpen(distDirectory(project));
  } else {
    form.log().appendFailure(u"\r\n签名失败，未签名的apk已保留\r\n");
  }
  form.endJob(MainForm::JobKind::Sign, signedNow);
}

}  // namespace

void MainForm::startSigning() {
  if (!beginJob(JobKind::Sign)) return;
  log_.append(u"\r\n检测本机签名文件是否存在……\r\n");
  const KeystorePaths keystore = keystorePaths(services_.programDirectory());
  if (!fileExists(keystore.forCheck)) {
    log_.append(u"\r\n本机签名文件不存在，重新生成中……\r\n");
    if (!runner_.run(Keytool::generateKeystore(keystore.forCheck, services_.keystorePassword))) {
      log_.appendFailure(u"\r\n生成签名秘钥失败，请自行准备秘钥放到运行目录更名为：tavo.keystore\r\n");
      endJob(JobKind::Sign, false);
      return;
    }
  }
  log_.append(u"\r\n开始急速签名……\r\n");
  launchJob(JobKind::Sign, &signingJob);
}

}  // namespace pendrok
