#include "app/cli/MergedSet.h"

#include <ostream>

#include "app/cli/ExitStatus.h"
#include "package/SplitMerge.h"
#include "package/SplitSet.h"
#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "road/batch/Batch.h"

namespace pendrok::cli {

namespace {

std::string utf8(const Text& text) { return platform::encodeUtf8(text); }

Text joined(const Text& directory, const Text& name) { return directory + platform::kPathSeparator + name; }

// The set's name: its file name without the extension, or the folder's name.
Text setName(const Text& path, bool folder) {
  const Text whole = platform::withoutTrailingSeparator(path);
  std::size_t start = whole.size();
  while (start > 0 && !platform::isPathSeparator(whole[start - 1])) --start;
  Text name = whole.substr(start);
  if (!folder) {
    const std::size_t dot = name.rfind(u'.');
    if (dot != Text::npos && dot > 0) name.resize(dot);
  }
  return name;
}

}  // namespace

ProjectLayout mergedSetLayout(const Text& setPath) {
  const bool folder = splitSetKindOf(setPath) == SplitSetKind::Folder;
  const Text whole = platform::withoutTrailingSeparator(setPath);
  const Text name = setName(whole, folder);
  const Text directory = folder ? whole + u"-merged" : whole.substr(0, whole.rfind(u'.'));
  return ProjectLayout(directory, name + u".apk");
}

int runWithMergedSet(const Invocation& invocation, std::ostream& out, std::ostream& err, const MergedRoad& road) {
  const bool batch = invocation.command->command == Command::Batch;
  if (batch) {
    // The change files are checked before any work: a wrong one is the
    // batch's to report.
    std::string error;
    bool namesClash = false;
    if (!readBatch(invocation.variantFiles, invocation.shard, &error, &namesClash)) return road(invocation, {});
  }
  const ProjectLayout project = mergedSetLayout(invocation.apk);
  const Text work = batch ? joined(BatchPaths(invocation.outputDirectory).work, u"merged-set")
                          : project.projectDirectory() + u"-set";
  // What a refused set leaves: nothing, not even the batch's directories.
  Text made = work;
  if (batch) {
    const BatchPaths paths(invocation.outputDirectory);
    if (!platform::pathExists(paths.work)) made = paths.work;
    if (!platform::pathExists(paths.output)) made = paths.output;
  }
  auto fail = [&](const Text& why) {
    platform::removeDirectoryTree(made);
    err << "pendrok-cli: " << utf8(why) << std::endl;
    return kExitFailed;
  };
  Text why;
  const std::optional<SplitSet> set = openSplitSet(invocation.apk, joined(work, u"parts"), why);
  if (!set) return fail(why);
  if (!platform::createDirectoryChain(work)) return fail(u"无法建立工作目录：" + work);
  const Text merged = joined(work, project.apkFileName());
  if (!mergeSplitSet(*set, merged, why)) return fail(u"分包无法合并为一个安装包：" + why);
  // The road's log is the batch's own; a rebrand's goes on with the set's lines.
  std::ostream& log = batch ? err : out;
  if (!batch) {
    log << utf8(u"\r\n已将 " + decimalText(static_cast<long long>(set->splits.size())) + u" 个安装包（基础包和分包）合并为一个：" +
                merged + u"\r\n");
  }
  for (const ExpansionFile& expansion : set->expansions) {
    log << utf8(u"\r\n扩展文件不在合并的安装包中，原样留在分包安装包里：" + platform::decodeUtf8(expansion.entry) + u"\r\n");
  }
  log << std::flush;
  Invocation onMerged = invocation;
  onMerged.apk = merged;
  const int status = road(onMerged, project);
  platform::removeDirectoryTree(work);
  return status;
}

}  // namespace pendrok::cli
