// sign_package [--alias ALIAS] [--aligned-copy PATH] [--in-place] [--known-digests | --stale-digest ENTRY]
//              KEYSTORE INPUT OUTPUT:
// signs a package as the signing job does, in this process (aligned and an
// old signature left out, then v1 where the package installs before
// Android 7.0, v2 and v3), and verifies what it wrote, for the checks that
// run outside the test programs (apksigner on the machine, also on what the
// Windows build wrote under Wine). The passwords come from
// PENDROK_KEYSTORE_PASSWORD and PENDROK_KEY_PASSWORD (default: the store
// password), never from the command line. --aligned-copy keeps the aligned
// package that was signed, for signing it with apksigner too. --in-place
// signs the aligned package where it lies, as the signing job does with a
// build output that is aligned already, and moves it to OUTPUT.
// --known-digests signs as a batch signs its second variant: once to fill
// the v1 digests it keeps, then again with them. --stale-digest gives ENTRY
// a wrong v1 digest among those kept, which the verification must catch.
//
// Prints "signed v1 v2 v3" (the schemes verified) or the reason; exits 0 when
// signed and verified, 1 when not, 2 for a wrong command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "workspace/Keystore.h"
#include "package/PackageCopy.h"
#include "package/ZipArchive.h"
#include "signing/EntryDigestCache.h"
#include "signing/v1/JarSignature.h"
#include "signing/PackageSigner.h"
#include "signing/PackageVerifier.h"
#include "signing/keystore/SignerKeystore.h"

namespace {

using pendrok::Text;

// A path as the system passed it (the ANSI code page on Windows, UTF-8 on POSIX).
Text pathArgument(const char* argument) {
#ifdef _WIN32
  const std::wstring wide = std::filesystem::path(argument).wstring();
  return Text(wide.begin(), wide.end());
#else
  return pendrok::platform::decodeUtf8(argument);
#endif
}

int fail(const Text& why) {
  std::printf("%s\n", pendrok::platform::encodeUtf8(why).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  Text alias;
  std::optional<Text> alignedCopy;
  bool inPlace = false;
  bool knownDigests = false;
  std::optional<std::string> staleDigest;
  while (arguments.size() > 3 && arguments[0].starts_with("--")) {
    if (arguments[0] == "--in-place") {
      inPlace = true;
      arguments.erase(arguments.begin());
      continue;
    }
    if (arguments[0] == "--known-digests") {
      knownDigests = true;
      arguments.erase(arguments.begin());
      continue;
    }
    if (arguments[0] == "--stale-digest" && arguments.size() > 4) {
      staleDigest = arguments[1];
    } else if (arguments[0] == "--alias" && arguments.size() > 4) {
      alias = pendrok::platform::decodeUtf8(arguments[1]);
    } else if (arguments[0] == "--aligned-copy" && arguments.size() > 4) {
      alignedCopy = pathArgument(arguments[1].c_str());
    } else {
      break;
    }
    arguments.erase(arguments.begin(), arguments.begin() + 2);
  }
  if (arguments.size() != 3) {
    std::fprintf(stderr,
                 "usage: sign_package [--alias ALIAS] [--aligned-copy PATH] [--in-place] "
                 "[--known-digests | --stale-digest ENTRY] KEYSTORE INPUT OUTPUT\n");
    return 2;
  }
  const Text keystore = pathArgument(arguments[0].c_str());
  const Text input = pathArgument(arguments[1].c_str());
  const Text output = pathArgument(arguments[2].c_str());
  const Text aligned = alignedCopy.value_or(output + u".aligned");

  const pendrok::OperatorEnvironment environment =
      pendrok::OperatorEnvironment::from(pendrok::platform::environmentVariable);
  const Text storePassword = pendrok::keystorePasswordSetting(environment);
  const Text keyPassword = pendrok::keyPasswordSetting(environment).value_or(storePassword);
  const pendrok::KeystoreRead read = pendrok::loadSignerKey(keystore, storePassword, keyPassword, alias);
  if (!read.key) return fail(pendrok::describeKeystoreProblem(read.problem));

  pendrok::PackageCopyPlan plan;
  plan.leaveOut = [](const pendrok::ZipEntry& entry) { return pendrok::isSignatureEntry(entry.name); };
  const pendrok::ZipOutcome copied = pendrok::copyPackage(input, aligned, plan);
  if (!copied.ok()) return fail(pendrok::describeZipOutcome(copied));
  const int minSdk = pendrok::packageMinSdk(aligned);
  pendrok::EntryDigestCache cache;
  pendrok::EntryDigestCache* known = knownDigests || staleDigest ? &cache : nullptr;
  if (knownDigests) {
    const pendrok::PackageSigning first = pendrok::signPackageWithKey(aligned, output, *read.key, minSdk, known);
    if (!first.ok) return fail(first.failure);
  }
  if (staleDigest) {
    pendrok::ZipOutcome why;
    const std::optional<pendrok::ZipArchive> archive = pendrok::ZipArchive::open(aligned, why);
    if (!archive) return fail(pendrok::describeZipOutcome(why));
    const pendrok::crypto::HashAlgorithm algorithm = pendrok::jarDigestAlgorithm(minSdk);
    for (const pendrok::ZipEntry& entry : archive->entries()) {
      if (entry.name != *staleDigest) continue;
      cache.digestOf(entry, algorithm, [algorithm] { return pendrok::crypto::hash(algorithm, {"not its content"}); });
    }
  }
  pendrok::PackageSigning signing;
  if (inPlace) {
    signing = pendrok::signPackageInPlace(aligned, *read.key, minSdk, known);
    if (signing.ok && !pendrok::platform::moveFileReplacing(aligned, output)) return fail(u"cannot move the package");
  } else {
    signing = pendrok::signPackageWithKey(aligned, output, *read.key, minSdk, known);
  }
  if (!alignedCopy) pendrok::platform::removeFile(aligned);
  if (!signing.ok) return fail(signing.failure);
  const pendrok::PackageVerification verification =
      pendrok::verifySignedPackage(output, minSdk, read.key->certificates.front());
  if (!verification.ok) return fail(verification.failure);
  std::string line = "signed";
  for (const std::string& scheme : verification.schemes) line += " " + scheme;
  std::printf("%s\n", line.c_str());
  return 0;
}
