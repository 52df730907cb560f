// --merge of a game-size split set against one copy of its bytes.
//
// The sets are the sample client's (bench/make_game_split_set.py) with 400 MB
// of stored asset bundles in an asset pack or in the base: as a folder of
// splits, and the first also as an .xapk. Each run, the two sides
// alternating: the merge as --merge does it (openSplitSet, an .xapk's
// stored splits read where they lie, then mergeSplitSet: the universal
// package written, made durable, read again and checked, put in place) and
// one copy of the set's bytes (every file of the set copied, each made
// durable with fsync, as `cp` then `sync` would). Goal: the merge takes at
// most three copies' time.
//
// usage: split_merge SET... [--runs N]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchPrograms.h"
#include "package/SplitMerge.h"
#include "package/SplitSet.h"
#include "platform/FileTree.h"

namespace {

using namespace pendrok;
namespace fs = std::filesystem;
using bench::secondsSpread;
using bench::textOf;

constexpr double kGoal = 3.0;

bool copyDurably(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error)) return false;
  const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// Every file of the set once: the container, or each package of the folder.
bool copySet(const fs::path& set, const fs::path& target) {
  fs::remove_all(target);
  fs::create_directories(target);
  if (!fs::is_directory(set)) return copyDurably(set, target / set.filename());
  for (const fs::directory_entry& file : fs::directory_iterator(set)) {
    if (file.is_regular_file() && !copyDurably(file.path(), target / file.path().filename())) return false;
  }
  return true;
}

bool mergeSet(const fs::path& set, const fs::path& work, Text& why) {
  fs::remove_all(work);
  fs::create_directories(work);
  const std::optional<SplitSet> opened =
      openSplitSet(textOf(set), textOf(work / "parts"), why, SplitSetParts::WhereTheyLie);
  return opened && mergeSplitSet(*opened, textOf(work / "merged.apk"), why);
}

std::uintmax_t setSize(const fs::path& set) {
  if (!fs::is_directory(set)) return fs::file_size(set);
  std::uintmax_t size = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(set)) size += file.is_regular_file() ? file.file_size() : 0;
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> sets;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else {
      sets.push_back(fs::absolute(argv[i]));
    }
  }
  if (sets.empty() || runs < 1) {
    std::fprintf(stderr, "usage: split_merge SET... [--runs N]\n");
    return 2;
  }
  bool pass = true;
  for (const fs::path& set : sets) {
    const fs::path scratch = fs::path(set).concat(".bench");
    std::vector<double> mergeSeconds, copySeconds;
    for (int i = 0; i < runs; ++i) {
      fs::remove_all(scratch);
      ::sync();  // the last run's writes are not this one's to wait for
      Text why;
      bool merged = false;
      mergeSeconds.push_back(bench::secondsOf([&] { merged = mergeSet(set, scratch / "merge", why); }));
      if (!merged) {
        std::fprintf(stderr, "split_merge: %s not merged: %s\n", set.c_str(), platform::encodeUtf8(why).c_str());
        return 1;
      }
      fs::remove_all(scratch);
      ::sync();
      bool copied = false;
      copySeconds.push_back(bench::secondsOf([&] { copied = copySet(set, scratch / "copy"); }));
      if (!copied) {
        std::fprintf(stderr, "split_merge: %s not copied\n", set.c_str());
        return 1;
      }
    }
    fs::remove_all(scratch);
    const std::string name = set.filename().string();
    const double megabytes = static_cast<double>(setSize(set)) / 1e6;
    bench::printInformation(bench::formatted("--merge of %s (%.0f MB)", name.c_str(), megabytes), secondsSpread(mergeSeconds));
    bench::printInformation(bench::formatted("one durable copy of %s", name.c_str()), secondsSpread(copySeconds));
    const double ratio = bench::median(mergeSeconds) / bench::median(copySeconds);
    bench::printRow(bench::formatted("--merge of the game-size split set %s over one copy of its bytes, medians of %d",
                                     name.c_str(), runs),
                    bench::formatted("<= %.1f", kGoal), bench::formatted("%.2f", ratio), ratio <= kGoal);
    pass = pass && ratio <= kGoal;
  }
  return pass ? 0 : 1;
}
