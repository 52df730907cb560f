// Input: a split set's container. It is opened as an .apks and as an .xapk
// (whose manifest.json it may hold): each is either refused with a reason or
// read into a set whose parts make one client (one base, first; one
// package and version; no rule of splitSetProblem broken), and the container
// itself is never changed.
#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ScratchDirectory.h"
#include "package/SplitSet.h"

namespace pendrok::fuzz {

void fuzzSplitSet(BytesView data) {
  const ScratchDirectory& scratch = ScratchDirectory::instance();
  for (const char* name : {"set.apks", "set.xapk"}) {
    writeRawFile(scratch.path() / name, Bytes(data));
    Text why;
    const std::optional<SplitSet> set = openSplitSet(scratch.file(name), scratch.file("parts"), why);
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
  }
}

}  // namespace pendrok::fuzz
