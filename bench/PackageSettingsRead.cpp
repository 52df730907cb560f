// The settings of a client read from its package (what the window's 选择
// does until the form shows them: manifest, table, asset files and the shown
// pictures, in the process) against apktool's whole unpack of it (反编译,
// the core's unpack step). The two alternate, each run from the page cache
// as the operator's second look at a package would be; the first pair is a
// warm-up and is not counted. The code's two settings, decoded afterwards
// (apktool on their dex file alone), are reported for scale.
//
// usage: package_settings_read BIN_DIR APK [RUNS]
//   BIN_DIR  the program directory (apktool.jar); XDG_DATA_HOME as for the
//            other benchmarks (the build's apktool-data)
//   APK      the game-size client (bench/make_game_client.py)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchPrograms.h"
#include "bench/BenchTable.h"
#include "road/PackageSettings.h"
#include "workspace/CommandRunner.h"
#include "workspace/KeptJobLog.h"
#include "workspace/ProjectJobs.h"

namespace {

using namespace pendrok;
namespace fs = std::filesystem;
using bench::secondsSpread;
using bench::textOf;

constexpr double kGoal = 0.05;

// A log that keeps nothing.
class DroppedLog : public JobLog {
 public:
  void append(const Text&) override {}
  void appendFailure(const Text&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: package_settings_read BIN_DIR APK [RUNS]\n");
    return 2;
  }
  const fs::path bin = fs::absolute(argv[1]);
  const fs::path source = fs::absolute(argv[2]);
  const int runs = argc == 4 ? std::atoi(argv[3]) : 5;
  if (runs < 1 || !fs::is_regular_file(source)) {
    std::fprintf(stderr, "package_settings_read: no package at %s\n", argv[2]);
    return 2;
  }
  const fs::path work = fs::temp_directory_path() / ("pendrok-package-settings-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path apk = work / "game.apk";
  fs::copy_file(source, apk);

  DroppedLog log;
  CommandRunner runner;
  Text programDirectory = textOf(bin);
  programDirectory += platform::kPathSeparator;
  const JobContext context{runner, log, programDirectory};
  const ProjectLayout project = ProjectLayout::forPackage(textOf(apk));
  const Text scratch = packageSettingsDirectory(textOf(apk));

  std::vector<double> readSeconds, codeSeconds, unpackSeconds;
  for (int i = 0; i <= runs; ++i) {
    std::optional<PackageSettings> settings;
    Text why;
    const double read = bench::secondsOf([&] { settings = readPackageSettings(textOf(apk), scratch, why); });
    const double code = bench::secondsOf([&] {
      if (settings) readCodeSettings(context, *settings, true);
    });
    bool unpacked = false;
    const double unpack = bench::secondsOf([&] { unpacked = unpackPackage(context, textOf(apk), project).succeeded; });
    if (!settings || !settings->known(Setting::AppName) || !settings->known(Setting::Icon) ||
        !settings->known(Setting::HotUpdateIp) || !settings->known(Setting::SdkDomain) || !unpacked) {
      fs::remove_all(work);
      std::fprintf(stderr, "package_settings_read: the settings could not be read or the package unpacked\n");
      return 1;
    }
    if (i == 0) continue;  // the warm-up: the package comes into the page cache
    readSeconds.push_back(read);
    codeSeconds.push_back(code);
    unpackSeconds.push_back(unpack);
  }
  fs::remove_all(work);
  bench::printInformation("the game-size client's settings read from the package (选择)", secondsSpread(readSeconds));
  bench::printInformation("then its two settings in code (apktool decodes their dex file alone)",
                          secondsSpread(codeSeconds));
  bench::printInformation("apktool unpacking it (反编译)", secondsSpread(unpackSeconds));
  const double ratio = bench::median(readSeconds) / bench::median(unpackSeconds);
  bench::printRow(bench::formatted("选择 of the game-size client until the form shows its settings over 反编译 of it, "
                                   "medians of %d",
                                   runs),
                  bench::formatted("<= %.2f", kGoal), bench::formatted("%.4f", ratio), ratio <= kGoal);
  return ratio <= kGoal ? 0 : 1;
}
