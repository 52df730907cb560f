// Pendrok's alignment of a game-size package against zipalign's.
//
// The package is the sample client with 400 MB of stored asset bundles
// (bench/make_game_client.py). Each run aligns it twice, the two sides
// alternating: alignPackage (one pass: the copy, fsync, the copy read again
// and checked, the rename) and `zipalign -p -f 4`, whose output is then made
// durable with fsync too, so that both sides end with the same thing, one
// aligned copy on the disk. zipalign's time without the fsync is shown for
// scale. Both outputs must pass `zipalign -c -p 4`.
//
// usage: package_alignment GAME_APK [RUNS]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchPrograms.h"
#include "package/PackageCopy.h"

namespace {

using namespace pendrok;
namespace fs = std::filesystem;
using bench::runProgram;
using bench::secondsSpread;
using bench::textOf;

constexpr double kGoal = 1.0;  // no slower than zipalign

bool makeDurable(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: package_alignment GAME_APK [RUNS]\n");
    return 2;
  }
  const fs::path input = fs::absolute(argv[1]);
  const int runs = argc == 3 ? std::atoi(argv[2]) : 5;
  const std::optional<Text> zipalign = platform::findProgramInSearchPath(u"zipalign");
  if (!zipalign || runs < 1) {
    std::fprintf(stderr, "package_alignment: zipalign is not on the search path\n");
    return 2;
  }
  const fs::path ours = fs::path(input).replace_extension(".pendrok-aligned.apk");
  const fs::path theirs = fs::path(input).replace_extension(".zipalign-aligned.apk");

  std::vector<double> pendrokSeconds, zipalignSeconds, zipalignDurableSeconds;
  bool aligned = true;
  for (int i = 0; i < runs; ++i) {
    fs::remove(ours);
    fs::remove(theirs);
    ::sync();  // the last run's writes are not this one's to wait for
    bool ok = true;
    pendrokSeconds.push_back(bench::secondsOf([&] { ok = alignPackage(textOf(input), textOf(ours)).ok(); }));
    double copy = 0;
    const double durable = bench::secondsOf([&] {
      copy = bench::secondsOf([&] {
        ok = runProgram(*zipalign, {u"-p", u"-f", u"4", textOf(input), textOf(theirs)}) && ok;
      });
      ok = makeDurable(theirs) && ok;
    });
    zipalignSeconds.push_back(copy);
    zipalignDurableSeconds.push_back(durable);
    if (!ok) {
      std::fprintf(stderr, "package_alignment: an alignment failed\n");
      return 1;
    }
    if (i == 0) {
      aligned = runProgram(*zipalign, {u"-c", u"-p", u"4", textOf(ours)}) &&
                runProgram(*zipalign, {u"-c", u"-p", u"4", textOf(theirs)});
    }
  }
  fs::remove(ours);
  fs::remove(theirs);

  const double size = static_cast<double>(fs::file_size(input)) / 1e6;
  bench::printInformation(bench::formatted("alignPackage, %.0f MB package, one durable copy", size),
                          secondsSpread(pendrokSeconds));
  bench::printInformation("zipalign -p -f 4, then fsync of its output", secondsSpread(zipalignDurableSeconds));
  bench::printInformation("zipalign -p -f 4 alone (its output still in the page cache)", secondsSpread(zipalignSeconds));
  const double ratio = bench::median(pendrokSeconds) / bench::median(zipalignDurableSeconds);
  bench::printRow(bench::formatted("Pendrok's alignment over zipalign's (with fsync), medians of %d, both zipalign -c -p 4 clean", runs),
                  bench::formatted("<= %.2f", kGoal), bench::formatted("%.3f", ratio), aligned && ratio <= kGoal);
  return aligned && ratio <= kGoal ? 0 : 1;
}
