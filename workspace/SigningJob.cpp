// Signing: the keystore is made on first use (on the window's thread), then,
// on a job thread, zipalign aligns dist/<package>, apksigner signs it into
// dist/new_<package> and verifies the result.
#include <optional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "platform/Files.h"
#include "workspace/CommandRunner.h"
#include "settings/FileAccess.h"
#include "workspace/Keystore.h"
#include "workspace/Workspace.h"
#include "workspace/tools/Apksigner.h"
#include "workspace/tools/Keytool.h"
#include "workspace/tools/Zipalign.h"

namespace pendrok {

namespace {

// Aligns the build output into `aligned` when zipalign is at hand. Returns the
// package to sign, or nullopt when alignment failed. Without zipalign the
// build output is signed as it is, and the log says so.
std::optional<Text> packageToSign(MainForm& form, const Text& programDirectory,
                                  const Text& buildOutput, const Text& aligned) {
  std::optional<Text> zipalign = Zipalign::locate(programDirectory);
  if (!zipalign) {
    form.log().append(u"\r\n未找到 zipalign，签名后的apk未对齐，Android 11 及以上可能无法安装\r\n");
    return buildOutput;
  }
  int exitCode = -1;
  if (form.runner().run(Zipalign::align(*zipalign, buildOutput, aligned), &exitCode) &&
      exitCode == 0 && fileExists(aligned)) {
    return aligned;
  }
  deleteFile(aligned);
  return std::nullopt;
}

// Runs apksigner verify on the signed package and logs the schemes that
// verified; true when at least one did.
bool verifySigned(MainForm& form, const Text& programDirectory, const Text& signedOutput) {
  const CapturedRun run = runCapturingOutput(Apksigner::verify(programDirectory, signedOutput));
  std::vector<std::string> schemes = Apksigner::verifiedSchemes(run.output);
  if (!run.ran || run.exitCode != 0 || schemes.empty()) {
    form.log().appendFailure(u"\r\n签名校验失败\r\n");
    return false;
  }
  Text line = u"\r\n签名校验通过：";
  for (std::size_t i = 0; i < schemes.size(); ++i) {
    if (i > 0) line += u", ";
    line += Text(schemes[i].begin(), schemes[i].end());
  }
  form.log().append(line + u"\r\n");
  return true;
}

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

  // Aligning must come before signing: it would break a signature.
  const Text aligned = buildOutput + u".aligned";
  std::optional<Text> input = packageToSign(form, programDirectory, buildOutput, aligned);
  if (!input) {
    form.log().appendFailure(u"\r\n对齐失败，未签名的apk已保留\r\n");
    form.endJob(MainForm::JobKind::Sign, false);
    return;
  }

  const Text signedOutput = signedOutputPath(project, apkFileName);
  const std::optional<std::int64_t> before = platform::modificationTimeNs(signedOutput);
  int exitCode = -1;
  bool ran = form.runner().run(
      Apksigner::sign(programDirectory, keystorePaths(programDirectory).forSigning,
                      form.services().keystorePassword, signedOutput, *input),
      &exitCode);
  if (*input == aligned) deleteFile(aligned);
  if (!ran) {
    form.endJob(MainForm::JobKind::Sign, false);
    return;
  }

  // The unsigned package is the only copy of the build: it goes only once
  // apksigner has written a new signed package and that package verifies.
  const std::optional<std::int64_t> after = platform::modificationTimeNs(signedOutput);
  bool signedNow = exitCode == 0 && after && (!before || *after != *before);
  if (!signedNow) {
    form.log().appendFailure(u"\r\n签名失败，未签名的apk已保留\r\n");
    form.endJob(MainForm::JobKind::Sign, false);
    return;
  }
  bool verified = verifySigned(form, programDirectory, signedOutput);
  if (verified) {
    form.log().append(u"\r\n==========完成==========\r\n");
    deleteFile(buildOutput);
    deleteFile(buildOutputSignaturePath(project, apkFileName));
    deleteFile(signedOutputIdsigPath(project, apkFileName));
    form.services().shellOpen(distDirectory(project));
  }
  form.endJob(MainForm::JobKind::Sign, verified);
}

}  // namespace

void MainForm::startSigning() {
  if (!beginJob(JobKind::Sign)) return;
  log_.append(u"\r\n检测本机签名文件是否存在……\r\n");
  const KeystorePaths keystore = keystorePaths(services_.programDirectory());
  if (!fileExists(keystore.forCheck)) {
    log_.append(u"\r\n本机签名文件不存在，重新生成中……\r\n");
    // keytool that ran but failed, or wrote no keystore, is a failed generation
    // too: signing without the keystore could only fail later, for no reason given.
    int exitCode = -1;
    if (!runner_.run(Keytool::generateKeystore(keystore.forCheck, services_.keystorePassword), &exitCode) ||
        exitCode != 0 || !fileExists(keystore.forCheck)) {
      log_.appendFailure(u"\r\n生成签名秘钥失败，请自行准备秘钥放到运行目录更名为：tavo.keystore\r\n");
      endJob(JobKind::Sign, false);
      return;
    }
  }
  log_.append(u"\r\n开始急速签名……\r\n");
  launchJob(JobKind::Sign, &signingJob);
}

}  // namespace pendrok
