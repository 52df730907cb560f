// Signing: the keystore is made in this process on first use; dist/<package>
// is aligned in this process (into a copy beside it, unless the copier made it
// aligned already), signed in this process (workspace/signing/) where it lies,
// only its end rewritten, verified, by this process and, when asked, by
// apksigner too, and moved to dist/new_<package> in one step. A package that
// cannot be rewritten in place is signed into dist/new_<package>.part instead.
// No Java runs unless apksigner's check is asked for.
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileTree.h"
#include "platform/Files.h"
#include "workspace/ProjectJobs.h"
#include "workspace/Workspace.h"
#include "package/PackageCopy.h"
#include "signing/keystore/OwnKeystore.h"
#include "signing/PackageSigner.h"
#include "signing/PackageVerifier.h"
#include "signing/keystore/SignerKeystore.h"
#include "workspace/tools/Apksigner.h"
#include "workspace/tools/KeystorePassword.h"

namespace pendrok {

namespace {

constexpr char16_t kGenerationFailed[] = u"\r\n生成签名秘钥失败，请自行准备秘钥放到运行目录更名为：tavo.keystore\r\n";

// The keystores being made, by path: the first signing that finds none makes
// it; one that comes meanwhile waits for that generation's answer instead of
// making another key. The table's lock is held only to look up, claim or
// release a generation, never while the key is made.
class KeystoreGenerations {
 public:
  struct Claim {
    bool exists = false;                         // the keystore is there: nothing to do
    std::optional<std::shared_future<bool>> running;  // another signing makes it: its answer
    std::optional<std::promise<bool>> mine;      // this signing makes it
  };

  Claim claim(const Text& keystore) {
    std::lock_guard lock(mutex_);
    Claim claim;
    // Looked at under the lock: a generation ends (below) only once its file
    // is there, so a signing sees either the file or the generation.
    if (platform::pathExists(keystore)) {
      claim.exists = true;
    } else if (auto running = underWay_.find(keystore); running != underWay_.end()) {
      claim.running = running->second;
    } else {
      claim.mine.emplace();
      underWay_.emplace(keystore, claim.mine->get_future().share());
    }
    return claim;
  }

  void finish(const Text& keystore, std::promise<bool>& generation, bool made) {
    std::lock_guard lock(mutex_);
    underWay_.erase(keystore);
    generation.set_value(made);
  }

 private:
  std::mutex mutex_;
  std::map<Text, std::shared_future<bool>> underWay_;
};

KeystoreGenerations& keystoreGenerations() {
  static KeystoreGenerations generations;
  return generations;
}

// Whether the package still holds the files of an old v1 signature, which
// the new one replaces.
bool holdsOldSignature(const Text& package) {
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(package, why);
  if (!archive) return false;
  for (const ZipEntry& entry : archive->entries()) {
    if (isSignatureEntry(entry.name)) return true;
  }
  return false;
}

// Aligns `buildOutput` into `aligned`, in this process: stored entries on 4
// bytes, shared libraries on 4096, everything else copied as it is, an old
// signature left out. The build output is only read. False, with the reason
// in the log, when the package cannot be aligned (an archive feature the
// copier does not handle, a damaged package, a disk that is full): then
// nothing is signed.
bool alignForSigning(const JobContext& context, const Text& buildOutput, const Text& aligned) {
  // A package the copier made is aligned already: it is signed as it is.
  ZipOutcome outcome;
  if (buildOutput != aligned) {
    PackageCopyPlan plan;
    plan.leaveOut = [](const ZipEntry& entry) { return isSignatureEntry(entry.name); };
    outcome = copyPackage(buildOutput, aligned, plan);
  }
  if (!outcome.ok()) {
    context.log.append(u"\r\n无法对齐：" + describeZipOutcome(outcome) + u"\r\n");
    return false;
  }
  context.log.append(u"\r\n已对齐（存储的条目按 4 字节，.so 按 4096 字节）\r\n");
  return true;
}

void logVerifiedSchemes(const JobContext& context, const std::vector<std::string>& schemes, TextView verifier) {
  Text line = u"\r\n" + Text(verifier) + u"签名校验通过：";
  for (std::size_t i = 0; i < schemes.size(); ++i) {
    if (i > 0) line += u", ";
    line += Text(schemes[i].begin(), schemes[i].end());
  }
  context.log.append(line + u"\r\n");
}

// Runs apksigner verify on the signed package, an independent check of this
// process' signer, and logs the schemes that verified; true when at least one
// did.
bool verifyWithApksigner(const JobContext& context, const Text& signedOutput) {
  const CommandLine verify = Apksigner::verify(context.programDirectory, signedOutput);
  const CapturedRun run = runCapturingOutput(verify, context.control);
  RunOutcome outcome{run.ran, run.end, run.exitCode, {}};
  if (const Text line = startFailureLine(u"apksigner", verify, outcome); !line.empty()) {
    context.log.appendFailure(line);
  }
  if (outcome.endedEarly()) {
    const ToolLimits limits = context.control.limits.value_or(ToolLimits{});
    outcome.limit = outcome.end == platform::ProcessEnd::TotalLimit ? limits.total : limits.silence;
    context.log.appendFailure(earlyEndLine(u"apksigner", outcome));
  }
  std::vector<std::string> schemes = Apksigner::verifiedSchemes(run.output);
  if (!outcome.succeeded() || schemes.empty()) {
    context.log.appendFailure(u"\r\n签名校验失败\r\n");
    return false;
  }
  logVerifiedSchemes(context, schemes, u"apksigner ");
  return true;
}

// The key as it is to be opened: Pendrok's own keystore has no key password
// of its own, so a separate one set for signing does not apply to it (the log
// says so, naming the variable, never its value).
SigningKey keyForSigning(const JobContext& context, const SigningKey& key) {
  if (!key.keyPassword || !keyOpensWithStorePassword(key)) return key;
  context.log.append(u"\r\n" + Text(kKeyPasswordVariable) +
                     u" 不适用于本机签名文件（其秘钥密码即签名文件密码），已改用签名文件密码\r\n");
  SigningKey own = key;
  own.keyPassword.reset();
  return own;
}

// The processors the signer's hashing may use, and the job's cancel, which
// stops it between pieces.
WorkShare signingShare(const JobContext& context) {
  return WorkShare{context.threads, [&context] { return jobCancelled(context); }};
}

// The end of a signing that put the signed package in its place.
SigningResult finishSigned(const JobContext& context, const ProjectLayout& project) {
  context.log.append(u"\r\n==========完成==========\r\n");
  platform::removeFile(project.buildOutputSignature());
  platform::removeFile(project.signedOutputIdsig());
  return SigningResult::Signed;
}

// Signs the aligned package where it lies (only its end is rewritten) and,
// once verified, moves it to the signed output: the package is not copied
// again for its signature. `aligned` is the build output itself when that was
// aligned already (a failure then puts its unsigned end back, so it is kept
// as it was), else the aligned copy beside it (removed on a failure; the
// build output is only read). nullopt when the package cannot be rewritten in
// place (another name of the file shares its content) and is as it was: a
// signed copy of it is made instead.
std::optional<SigningResult> signWhereItLies(const JobContext& context, const ProjectLayout& project,
                                             const SigningKey& key, const SignerKey& signerKey, const Text& aligned,
                                             int minSdk) {
  const Text buildOutput = project.buildOutput();
  const bool alignedCopy = aligned != buildOutput;
  const InPlaceSigning signing =
      signPackageInPlace(aligned, signerKey, minSdk, context.knownDigests, signingShare(context));
  if (!signing.ok && signing.signAsCopy) return std::nullopt;
  auto failure = [&](TextView reason, TextView line, SigningResult result) {
    if (!reason.empty()) context.log.append(u"\r\n" + Text(reason) + u"\r\n");
    bool kept = true;
    if (alignedCopy) {
      platform::removeFile(aligned);
    } else {
      kept = signing.unsignedAsItWas || (signing.ok && restoreUnsignedPackage(aligned, signing));
    }
    if (!kept) {
      context.log.appendFailure(u"\r\n签名失败，未签名的apk已损坏，请重新编译\r\n");
    } else if (!line.empty()) {
      context.log.appendFailure(Text(line));
    }
    return result;
  };
  if (!signing.ok) return failure(signing.failure, u"\r\n签名失败，未签名的apk已保留\r\n", SigningResult::SignFailed);
  const PackageVerification verification =
      verifySignedPackage(aligned, minSdk, signerKey.certificates.front(), signingShare(context));
  if (!verification.ok) return failure(verification.failure, u"\r\n签名校验失败\r\n", SigningResult::VerifyFailed);
  logVerifiedSchemes(context, verification.schemes, u"");
  if (key.verifyWithApksigner && platform::isFile(programPath(context.programDirectory, ProgramFile::Apksigner)) &&
      !verifyWithApksigner(context, aligned)) {
    return failure({}, u"", SigningResult::VerifyFailed);
  }
  if (!platform::moveFileReplacing(aligned, project.signedOutput())) {
    return failure({}, u"\r\n签名失败，未签名的apk已保留\r\n", SigningResult::SignFailed);
  }
  platform::removeFile(partialProduct(project.signedOutput()));
  if (alignedCopy) platform::removeFile(buildOutput);
  return finishSigned(context, project);
}

}  // namespace

bool ensureKeystore(const JobContext& context, const SigningKey& key) {
  const Text& keystore = key.keystore.forCheck;
  context.log.append(u"\r\n检测本机签名文件是否存在……\r\n");
  if (!key.madeWhenMissing) {
    if (platform::pathExists(keystore)) return true;
    context.log.appendFailure(u"\r\n签名文件不存在：" + keystore + u"\r\n");
    return false;
  }
  KeystoreGenerations::Claim claim = keystoreGenerations().claim(keystore);
  if (claim.exists) return true;
  if (claim.running) {
    if (claim.running->get()) return true;
    context.log.appendFailure(kGenerationFailed);
    return false;
  }
  context.log.append(u"\r\n本机签名文件不存在，重新生成中……\r\n");
  // The keystore appears whole or not at all: it is written beside its
  // place and renamed into it.
  bool made = false;
  Text failure;
  try {
    made = writeOwnKeystore(keystore, key.storePassword, failure);
  } catch (...) {
    keystoreGenerations().finish(keystore, *claim.mine, false);  // the waiters must not wait for ever
    throw;
  }
  keystoreGenerations().finish(keystore, *claim.mine, made);
  if (!made) {
    context.log.append(u"\r\n" + failure + u"\r\n");
    context.log.appendFailure(kGenerationFailed);
  }
  return made;
}

SigningResult signPackage(const JobContext& context, const ProjectLayout& project, const SigningKey& key) {
  const Text buildOutput = project.buildOutput();
  if (!platform::pathExists(buildOutput)) return SigningResult::MissingBuildOutput;
  if (jobCancelled(context)) {
    context.log.appendFailure(u"\r\n签名已取消，未签名的apk已保留\r\n");
    return SigningResult::SignFailed;
  }

  // Aligning must come before signing: it would break a signature.
  const Text aligned =
      isPackageAligned(buildOutput) && !holdsOldSignature(buildOutput) ? buildOutput : buildOutput + u".aligned";
  if (!alignForSigning(context, buildOutput, aligned)) {
    context.log.appendFailure(u"\r\n对齐失败，未签名的apk已保留\r\n");
    return SigningResult::AlignFailed;
  }

  // The key is read before anything is written: a wrong password or a
  // keystore that cannot be read leaves no signed package.
  const SigningKey signingKey = keyForSigning(context, key);
  const KeystoreRead read = loadSignerKey(signingKey.keystore.forCheck, signingKey.storePassword,
                                          signingKey.effectiveKeyPassword(), signingKey.alias);
  if (!read.key) {
    if (aligned != buildOutput) platform::removeFile(aligned);
    context.log.append(u"\r\n无法读取签名密钥：" + describeKeystoreProblem(read.problem) + u"\r\n");
    context.log.appendFailure(u"\r\n签名失败，未签名的apk已保留\r\n");
    return SigningResult::SignFailed;
  }

  const Text signedOutput = project.signedOutput();
  const int minSdk = packageMinSdk(aligned);
  if (const std::optional<SigningResult> result = signWhereItLies(context, project, key, *read.key, aligned, minSdk)) {
    return *result;
  }
  const Text partial = partialProduct(signedOutput);
  auto removePartial = [&partial] {
    platform::removeFile(partial);
    platform::removeFile(partial + u".idsig");  // what an apksigner of an older Pendrok left
  };
  removePartial();  // a leftover of a run that was killed with Pendrok
  const PackageSigning signing =
      signPackageWithKey(aligned, partial, *read.key, minSdk, context.knownDigests, signingShare(context));
  if (aligned != buildOutput) platform::removeFile(aligned);

  // The unsigned package is the only copy of the build: it goes only once a
  // new signed package has been written and verifies.
  if (!signing.ok) {
    removePartial();
    context.log.append(u"\r\n" + signing.failure + u"\r\n");
    context.log.appendFailure(u"\r\n签名失败，未签名的apk已保留\r\n");
    return SigningResult::SignFailed;
  }
  const PackageVerification verification =
      verifySignedPackage(partial, minSdk, read.key->certificates.front(), signingShare(context));
  if (!verification.ok) {
    removePartial();
    context.log.append(u"\r\n" + verification.failure + u"\r\n");
    context.log.appendFailure(u"\r\n签名校验失败\r\n");
    return SigningResult::VerifyFailed;
  }
  logVerifiedSchemes(context, verification.schemes, u"");
  if (key.verifyWithApksigner &&
      platform::isFile(programPath(context.programDirectory, ProgramFile::Apksigner)) &&
      !verifyWithApksigner(context, partial)) {
    removePartial();
    return SigningResult::VerifyFailed;
  }
  if (!platform::moveFileReplacing(partial, signedOutput)) {
    removePartial();
    context.log.appendFailure(u"\r\n签名失败，未签名的apk已保留\r\n");
    return SigningResult::SignFailed;
  }
  removePartial();
  platform::removeFile(buildOutput);
  return finishSigned(context, project);
}

}  // namespace pendrok
