#include "road/split/MergedSetRoad.h"

#include "package/SplitMerge.h"
#include "package/SplitSet.h"
#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "road/RoadChoice.h"
#include "road/split/SplitSetRoad.h"

namespace pendrok {

namespace {

// The set opened and merged into `work`/`packageName`; its work folder is
// removed with it.
class MergedSet {
 public:
  MergedSet(Text work, Text leftOnRefusal) : work_(std::move(work)), leftOnRefusal_(std::move(leftOnRefusal)) {}
  MergedSet(const MergedSet&) = delete;
  MergedSet& operator=(const MergedSet&) = delete;
  ~MergedSet() { platform::removeDirectoryTree(merged_ ? work_ : leftOnRefusal_); }

  // The merged package's path, or nullopt with the reason (and nothing left).
  std::optional<Text> merge(const Text& setPath, const Text& packageName, Text& why) {
    set_ = openSplitSet(setPath, platform::joinedPath(work_, u"parts"), why, SplitSetParts::WhereTheyLie);
    if (!set_) return std::nullopt;
    if (!platform::createDirectoryChain(work_)) {
      why = u"无法建立工作目录：" + work_;
      return std::nullopt;
    }
    const Text merged = platform::joinedPath(work_, packageName);
    if (!mergeSplitSet(*set_, merged, why)) {
      why = u"分包无法合并为一个安装包：" + why;
      return std::nullopt;
    }
    merged_ = true;
    return merged;
  }

  const SplitSet& set() const { return *set_; }

  void logExpansionsLeft(JobLog& log) const {
    for (const ExpansionFile& expansion : set_->expansions) {
      log.append(u"\r\n扩展文件不在合并的安装包中，原样留在分包安装包里：" + platform::decodeUtf8(expansion.entry) +
                 u"\r\n");
    }
  }

 private:
  Text work_;
  Text leftOnRefusal_;  // the outermost directory made for the work
  std::optional<SplitSet> set_;
  bool merged_ = false;
};

}  // namespace

MergedRebrand rebrandMergedSet(const JobContext& context, const Text& setPath, const ProjectLayout& project,
                               const ChangeSet& changes, const SigningKey& key) {
  const Text work = platform::withoutTrailingSeparator(project.projectDirectory()) + u"-set";
  MergedSet set(work, work);
  Text why;
  const std::optional<Text> merged = set.merge(setPath, project.apkFileName(), why);
  if (!merged) return {why, {}};
  context.log.append(u"\r\n已将 " + decimalText(static_cast<long long>(set.set().splits.size())) +
                     u" 个安装包（基础包和分包）合并为一个：" + *merged + u"\r\n");
  set.logExpansionsLeft(context.log);
  return {std::nullopt, rebrandPackage(context, *merged, project, changes, key)};
}

BatchOutcome runMergedSetBatch(const JobContext& context, const BatchRequest& request, BatchObserver& observer,
                               JobLog& mergeLog) {
  const BatchPaths paths(request.outputDirectory);
  // What a refused set leaves: nothing, not even the batch's directories.
  Text made = platform::joinedPath(paths.work, u"merged-set");
  if (!platform::pathExists(paths.work)) made = paths.work;
  if (!platform::pathExists(paths.output)) made = paths.output;
  MergedSet set(platform::joinedPath(paths.work, u"merged-set"), made);
  Text why;
  const std::optional<Text> merged =
      set.merge(request.clientPackage, splitSetProject(request.clientPackage, SetOutput::Merged).apkFileName(), why);
  if (!merged) {
    BatchOutcome outcome;
    outcome.batchLog = paths.batchLog;
    outcome.preparation = BatchOutcome::Preparation::UnusableClient;
    outcome.clientProblem = why;
    for (const ReadyVariant& ready : request.variants) {
      VariantStatus& result = outcome.variants.emplace_back();
      result.name = ready.variant.name;
      result.changeFile = ready.variant.changeFile;
      result.log = paths.log(ready.variant.name);
      result.state = VariantState::Failed;
    }
    context.log.appendFailure(u"\r\n无法使用分包安装包 " + request.clientPackage + u"：" + why + u"\r\n");
    return outcome;
  }
  set.logExpansionsLeft(mergeLog);
  BatchRequest onMerged = request;
  onMerged.clientPackage = *merged;
  return runBatch(context, onMerged, observer);
}

}  // namespace pendrok
