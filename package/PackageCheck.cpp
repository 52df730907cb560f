#include "package/PackageCheck.h"

#include <optional>
#include <vector>

#include "package/ZipArchive.h"
#include "platform/ParallelWork.h"

namespace pendrok {

namespace {

// What apktool may read although this reader does not.
bool onlyThisReaderLacks(ZipProblem problem) {
  return problem == ZipProblem::Zip64 || problem == ZipProblem::Encrypted || problem == ZipProblem::SplitArchive;
}

}  // namespace

ZipOutcome checkPackage(const Text& path) {
  ZipOutcome why;
  const std::optional<ZipArchive> archive = ZipArchive::open(path, why);
  if (!archive) return onlyThisReaderLacks(why.problem) ? ZipOutcome{} : why;
  const std::vector<ZipEntry>& entries = archive->entries();
  std::vector<ZipOutcome> outcomes(entries.size());
  {
    ParallelWork work(entries.size(), [&](std::size_t i) { outcomes[i] = archive->checkContent(entries[i]); });
    work.wait();
  }
  // The first problem in the central directory's order, whichever thread found it.
  for (const ZipOutcome& outcome : outcomes) {
    if (!outcome.ok() && !onlyThisReaderLacks(outcome.problem)) return outcome;
  }
  return {};
}

}  // namespace pendrok
