// Pendrok's signing and verification of a game-size package against
// sha256sum reading it twice (the least any signer that verifies what it
// wrote must hash).
//
// The package is the sample client with 400 MB of stored asset bundles
// (bench/make_game_client.py), aligned first. Each run signs it in the
// process (v1 where the package needs it, v2 and v3; written, made durable
// and renamed) and verifies the signed package, then runs
// `sha256sum PACKAGE PACKAGE`; the two alternate. The key is an RSA 2048 key
// that keytool makes once (its password through the environment).
//
// usage: package_signing GAME_APK [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchPrograms.h"
#include "package/PackageCopy.h"
#include "signing/PackageSigner.h"
#include "signing/PackageVerifier.h"
#include "signing/keystore/SignerKeystore.h"

namespace {

using namespace pendrok;
namespace fs = std::filesystem;
using bench::runProgram;
using bench::secondsSpread;
using bench::textOf;

constexpr double kGoal = 1.5;
constexpr char16_t kPassword[] = u"bench-password";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: package_signing GAME_APK [RUNS]\n");
    return 2;
  }
  const fs::path input = fs::absolute(argv[1]);
  const int runs = argc == 3 ? std::atoi(argv[2]) : 5;
  const std::optional<Text> keytool = platform::findProgramInSearchPath(u"keytool");
  const std::optional<Text> sha256sum = platform::findProgramInSearchPath(u"sha256sum");
  if (!keytool || !sha256sum || runs < 1) {
    std::fprintf(stderr, "package_signing: keytool or sha256sum is not on the search path\n");
    return 2;
  }
  const fs::path aligned = fs::path(input).replace_extension(".signing-input.apk");
  const fs::path signedPackage = fs::path(input).replace_extension(".signed.apk");
  const fs::path keystore = fs::path(input).replace_extension(".bench.keystore");
  fs::remove(keystore);
  if (!alignPackage(textOf(input), textOf(aligned)).ok() ||
      !runProgram(*keytool,
           {u"-genkeypair", u"-alias", u"bench", u"-keyalg", u"RSA", u"-keysize", u"2048", u"-validity", u"3650",
            u"-keystore", textOf(keystore), u"-storepass:env", u"PENDROK_BENCH_PASSWORD", u"-dname", u"CN=Bench",
            u"-noprompt"},
           {{u"PENDROK_BENCH_PASSWORD", kPassword}})) {
    std::fprintf(stderr, "package_signing: the package or the keystore could not be made\n");
    return 1;
  }

  std::vector<double> pendrokSeconds, hashSeconds;
  std::vector<std::string> schemes;
  for (int i = 0; i < runs; ++i) {
    fs::remove(signedPackage);
    bool ok = false;
    pendrokSeconds.push_back(bench::secondsOf([&] {
      const KeystoreRead read = loadSignerKey(textOf(keystore), kPassword, kPassword, u"");
      if (!read.key) return;
      const int minSdk = packageMinSdk(textOf(aligned));
      if (!signPackageWithKey(textOf(aligned), textOf(signedPackage), *read.key, minSdk).ok) return;
      const PackageVerification verification =
          verifySignedPackage(textOf(signedPackage), minSdk, read.key->certificates.front());
      ok = verification.ok;
      schemes = verification.schemes;
    }));
    hashSeconds.push_back(bench::secondsOf([&] {
      ok = runProgram(*sha256sum, {textOf(aligned), textOf(aligned)}) && ok;
    }));
    if (!ok) {
      std::fprintf(stderr, "package_signing: a signing, verification or sha256sum failed\n");
      return 1;
    }
  }
  fs::remove(signedPackage);
  fs::remove(aligned);
  fs::remove(keystore);

  std::string verified;
  for (const std::string& scheme : schemes) verified += (verified.empty() ? "" : ", ") + scheme;
  const double size = static_cast<double>(fs::file_size(input)) / 1e6;
  bench::printInformation(
      bench::formatted("sign (%s) and verify in the process, %.0f MB package, one durable copy", verified.c_str(), size),
      secondsSpread(pendrokSeconds));
  bench::printInformation("sha256sum of the package, twice", secondsSpread(hashSeconds));
  const double ratio = bench::median(pendrokSeconds) / bench::median(hashSeconds);
  bench::printRow(bench::formatted("Pendrok's sign + verify over sha256sum of the package twice, medians of %d", runs),
                  bench::formatted("<= %.2f", kGoal), bench::formatted("%.3f", ratio), ratio <= kGoal);
  return ratio <= kGoal ? 0 : 1;
}
