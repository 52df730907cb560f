// Pendrok's own keystore made in the process (an RSA 2048 key, its
// self-signed certificate, the PKCS12 file written and made durable) against
// keytool making the same keystore with the command line Pendrok gave it
// before (the quick-start options of every Java tool of the road, the
// password through the environment). The two alternate; each makes a new
// file.
//
// usage: keystore_making [RUNS]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchPrograms.h"
#include "bench/BenchTable.h"
#include "signing/keystore/OwnKeystore.h"

namespace {

using namespace pendrok;
namespace fs = std::filesystem;
using bench::runProgram;
using bench::secondsSpread;
using bench::textOf;

constexpr double kGoal = 0.5;
constexpr char16_t kPassword[] = u"brelun";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: keystore_making [RUNS]\n");
    return 2;
  }
  const int runs = argc == 2 ? std::atoi(argv[1]) : 9;
  const std::optional<Text> keytool = platform::findProgramInSearchPath(u"keytool");
  if (!keytool || runs < 1) {
    std::fprintf(stderr, "keystore_making: keytool is not on the search path\n");
    return 2;
  }
  const fs::path directory = fs::temp_directory_path() / ("pendrok-keystore-bench-" + std::to_string(::getpid()));
  fs::remove_all(directory);
  fs::create_directories(directory);
  std::vector<double> pendrokSeconds, keytoolSeconds;
  for (int i = 0; i < runs; ++i) {
    const fs::path ours = directory / ("pendrok-" + std::to_string(i) + ".keystore");
    const fs::path theirs = directory / ("keytool-" + std::to_string(i) + ".keystore");
    bool ok = false;
    pendrokSeconds.push_back(bench::secondsOf([&] {
      Text failure;
      ok = writeOwnKeystore(textOf(ours), kPassword, failure);
    }));
    keytoolSeconds.push_back(bench::secondsOf([&] {
      ok = runProgram(*keytool,
                      {u"-J-XX:TieredStopAtLevel=1", u"-J-XX:+UseSerialGC", u"-J-XX:-UsePerfData", u"-genkeypair",
                       u"-alias", u"myapp", u"-keyalg", u"RSA", u"-keysize", u"2048", u"-validity", u"3650",
                       u"-keystore", textOf(theirs), u"-storepass:env", u"PENDROK_KEYSTORE_PASSWORD",
                       u"-keypass:env", u"PENDROK_KEYSTORE_PASSWORD", u"-dname", u"CN=MyApp,OU=Dev,O=MyOrg,C=CN",
                       u"-noprompt"},
                      {{u"PENDROK_KEYSTORE_PASSWORD", kPassword}}) &&
           ok && fs::is_regular_file(theirs);
    }));
    if (!ok) {
      fs::remove_all(directory);
      std::fprintf(stderr, "keystore_making: a keystore could not be made\n");
      return 1;
    }
  }
  fs::remove_all(directory);
  bench::printInformation("the keystore made in the process (RSA 2048, certificate, PKCS12, durable write)",
                          secondsSpread(pendrokSeconds));
  bench::printInformation("keytool making it", secondsSpread(keytoolSeconds));
  const double ratio = bench::median(pendrokSeconds) / bench::median(keytoolSeconds);
  bench::printRow(bench::formatted("the keystore made in the process over keytool making it, medians of %d", runs),
                  bench::formatted("<= %.2f", kGoal), bench::formatted("%.3f", ratio), ratio <= kGoal);
  return ratio <= kGoal ? 0 : 1;
}
