// Signing: the keystore is made on first use; dist/<package> is aligned into
// a copy beside it, which apksigner signs into dist/new_<package>; the result
// is verified.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "workspace/ProjectJobs.h"
#include "workspace/package/PackageCopy.h"
#include "workspace/tools/Apksigner.h"
#include "workspace/tools/Keytool.h"

namespace pendrok {

namespace {

// One lock per keystore file: the second of two signings that find no
// keystore waits while the first makes it, then finds it.
std::mutex& keystoreLock(const Text& path) {
  static std::mutex tableMutex;
  static std::map<Text, std::mutex> locks;
  std::lock_guard lock(tableMutex);
  return locks[path];
}

// Aligns `buildOutput` into `aligned`, in this process: stored entries on 4
// bytes, shared libraries on 4096, everything else copied as it is. The build
// output is only read. False, with the reason in the log, when the package
// cannot be aligned (an archive feature the copier does not handle, a damaged
// package, a disk that is full): then nothing is signed.
bool alignForSigning(const JobContext& context, const Text& buildOutput, const Text& aligned) {
  const ZipOutcome outcome = alignPackage(buildOutput, aligned);
  if (!outcome.ok()) {
    context.log.append(u"\r\n无法对齐：" + describeZipOutcome(outcome) + u"\r\n");
    return false;
  }
  context.log.append(u"\r\n已对齐（存储的条目按 4 字节，.so 按 4096 字节）\r\n");
  return true;
}

// Runs apksigner verify on the signed package and logs the schemes that
// verified; true when at least one did.
bool verifySigned(const JobContext& context, const Text& signedOutput) {
  const CapturedRun run = runCapturingOutput(Apksigner::verify(context.programDirectory, signedOutput));
  std::vector<std::string> schemes = Apksigner::verifiedSchemes(run.output);
  if (!run.ran || run.exitCode != 0 || schemes.empty()) {
    context.log.appendFailure(u"\r\n签名校验失败\r\n");
    return false;
  }
  Text line = u"\r\n签名校验通过：";
  for (std::size_t i = 0; i < schemes.size(); ++i) {
    if (i > 0) line += u", ";
    line += Text(schemes[i].begin(), schemes[i].end());
  }
  context.log.append(line + u"\r\n");
  return true;
}

}  // namespace

bool ensureKeystore(const JobContext& context, const SigningKey& key) {
  const Text& keystore = key.keystore.forCheck;
  context.log.append(u"\r\n检测本机签名文件是否存在……\r\n");
  std::lock_guard lock(keystoreLock(keystore));
  if (platform::pathExists(keystore)) return true;
  if (!key.madeWhenMissing) {
    context.log.appendFailure(u"\r\n签名文件不存在：" + keystore + u"\r\n");
    return false;
  }
  context.log.append(u"\r\n本机签名文件不存在，重新生成中……\r\n");
  // keytool that ran but failed, or wrote no keystore, is a failed generation
  // too: signing without the keystore could only fail later, for no reason given.
  int exitCode = -1;
  if (!context.runner.run(Keytool::generateKeystore(keystore, key.storePassword), &exitCode) || exitCode != 0 ||
      !platform::pathExists(keystore)) {
    context.log.appendFailure(u"\r\n生成签名秘钥失败，请自行准备秘钥放到运行目录更名为：tavo.keystore\r\n");
    return false;
  }
  return true;
}

SigningResult signPackage(const JobContext& context, const ProjectLayout& project, const SigningKey& key) {
  const Text buildOutput = project.buildOutput();
  if (!platform::pathExists(buildOutput)) return SigningResult::MissingBuildOutput;

  // Aligning must come before signing: it would break a signature.
  const Text aligned = buildOutput + u".aligned";
  if (!alignForSigning(context, buildOutput, aligned)) {
    context.log.appendFailure(u"\r\n对齐失败，未签名的apk已保留\r\n");
    return SigningResult::AlignFailed;
  }

  const Text signedOutput = project.signedOutput();
  const std::optional<std::int64_t> before = platform::modificationTimeNs(signedOutput);
  int exitCode = -1;
  const bool ran = context.runner.run(
      Apksigner::sign(context.programDirectory, key, signedOutput, aligned),
      &exitCode);
  platform::removeFile(aligned);
  if (!ran) return SigningResult::SignerNotRun;

  // The unsigned package is the only copy of the build: it goes only once
  // apksigner has written a new signed package and that package verifies.
  const std::optional<std::int64_t> after = platform::modificationTimeNs(signedOutput);
  if (exitCode != 0 || !after || (before && *after == *before)) {
    context.log.appendFailure(u"\r\n签名失败，未签名的apk已保留\r\n");
    return SigningResult::SignFailed;
  }
  if (!verifySigned(context, signedOutput)) return SigningResult::VerifyFailed;
  context.log.append(u"\r\n==========完成==========\r\n");
  platform::removeFile(buildOutput);
  platform::removeFile(project.buildOutputSignature());
  platform::removeFile(project.signedOutputIdsig());
  return SigningResult::Signed;
}

}  // namespace pendrok
