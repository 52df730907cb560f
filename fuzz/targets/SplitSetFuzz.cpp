// Input: a split set's container. It is opened as an .apks and as an .xapk
// (whose manifest.json it may hold), its parts taken out and read where they
// lie (the splits then archives on windows of the container, every one of
// its records a fuzzed one): each is either refused with a reason or
// read into a set whose parts make one client (one base, first; one
// package and version; no rule of splitSetProblem broken), and the container
// itself is never changed. A set read is then merged into one package: the
// merge either writes a package that opens, or is refused with a reason and
// writes nothing.
#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ScratchDirectory.h"
#include "package/SplitMerge.h"
#include "package/SplitSet.h"
#include "package/ZipArchive.h"
#include <filesystem>

namespace pendrok::fuzz {

void fuzzSplitSet(BytesView data) {
  const ScratchDirectory& scratch = ScratchDirectory::instance();
  for (const char* name : {"set.apks", "set.xapk"}) {
    for (const SplitSetParts parts : {SplitSetParts::TakenOut, SplitSetParts::WhereTheyLie}) {
      writeRawFile(scratch.path() / name, Bytes(data));
      Text why;
      const std::optional<SplitSet> set = openSplitSet(scratch.file(name), scratch.file("parts"), why, parts);
      check(readRawFile(scratch.path() / name) == Bytes(data), "the container was changed");
      if (!set) {
        check(!why.empty(), "a refusal without a reason");
        continue;
      }
      check(!set->splits.empty() && set->base().isBase(), "a set read without its base first");
      check(splitSetProblem(*set).empty(), "a set read that breaks a rule of sets");
      for (const SplitPackage& split : set->splits) {
        check(split.package == set->base().package && split.versionCode == set->base().versionCode,
              "a split of another package or version");
      }
      const std::filesystem::path merged = scratch.path() / "merged.apk";
      std::filesystem::remove(merged);
      Text mergeWhy;
      if (mergeSplitSet(*set, scratch.file("merged.apk"), mergeWhy)) {
        ZipOutcome zip;
        check(ZipArchive::open(scratch.file("merged.apk"), zip).has_value(), "a merged package that does not open");
      } else {
        check(!mergeWhy.empty(), "a merge refused without a reason");
        check(!std::filesystem::exists(merged), "a refused merge wrote its package");
      }
    }
  }
}

}  // namespace pendrok::fuzz
