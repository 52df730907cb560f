// A split set made into one universal package (SplitMerge.h) before the
// road, which then takes that package as it takes any: the re-brand writes
// <project>/dist/new_<name>.apk (splitSetProject with SetOutput::Merged), a
// batch OUTDIR/<variant>.apk. Every front end runs it: `--merge` on the
// command line, the window's 合并为一个安装包.
//
// The set is only read. It is opened and merged into a work folder of its
// own, which is removed again once the road has ended; a set that cannot be
// opened or merged is refused before anything else is written. Its
// expansion files are not part of a package and stay where they are,
// untouched (the log says so).
#pragma once

#include <optional>

#include "platform/Text.h"
#include "road/RoadOutcome.h"
#include "road/batch/Batch.h"
#include "settings/ChangeSet.h"
#include "workspace/Keystore.h"
#include "workspace/ProjectJobs.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

// What a merged road did: the set refused (why, in the operator's words;
// nothing was written and nothing logged of it), or the road's outcome.
struct MergedRebrand {
  std::optional<Text> refused;
  RoadOutcome outcome;

  bool succeeded() const { return !refused && outcome.succeeded(); }
};

// The re-brand of the set at `setPath` as one package into `project`
// (splitSetProject(setPath, SetOutput::Merged)): the set merged into
// "<project>-set" beside the project directory, the lines "已将 N 个安装包
// （基础包和分包）合并为一个：<package>" and one per expansion file left in
// the log, then rebrandPackage on the merged package.
MergedRebrand rebrandMergedSet(const JobContext& context, const Text& setPath, const ProjectLayout& project,
                               const ChangeSet& changes, const SigningKey& key);

// The batch of the set in `request.clientPackage` as one package: the set
// merged into OUTDIR/work/merged-set, one line per expansion file left in
// `mergeLog`, then runBatch on the merged package. A set refused gives the
// outcome of an unusable client (its reason in clientProblem, every variant
// failed, nothing made, not even the batch's directories).
BatchOutcome runMergedSetBatch(const JobContext& context, const BatchRequest& request, BatchObserver& observer,
                               JobLog& mergeLog);

}  // namespace pendrok
