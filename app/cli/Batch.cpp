#include "app/cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <ostream>
#include <system_error>
#include <thread>

#include "app/cli/BatchPlan.h"
#include "app/cli/BatchProgress.h"
#include "app/cli/BatchSummary.h"
#include "app/cli/ChangeFile.h"
#include "app/cli/KeyOptions.h"
#include "app/cli/ExitStatus.h"
#include "app/cli/TerminalProgress.h"
#include "platform/CancelSource.h"
#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "road/AssetsOnlyRoad.h"
#include "road/BinaryRoad.h"
#include "road/KeystoreInAdvance.h"
#include "road/ProjectRoad.h"
#include "road/SetAsideAssets.h"
#include "settings/ChangeSet.h"
#include "settings/ClientSettings.h"
#include "workspace/FileJobLog.h"
#include "workspace/LogOutputSink.h"
#include "workspace/ProjectJobs.h"
#include "workspace/Workspace.h"
#include "workspace/tools/Apktool.h"

namespace pendrok::cli {

namespace {

std::string utf8(const Text& text) { return platform::encodeUtf8(text); }

Text joined(const Text& directory, const Text& name) { return directory + platform::kPathSeparator + name; }

// Where a batch puts its work.
struct BatchPaths {
  explicit BatchPaths(const Text& outputDirectory)
      : output(platform::withoutTrailingSeparator(outputDirectory)),
        logs(joined(output, u"logs")),
        work(joined(output, u"work")),
        client(joined(work, u"client")),
        variants(joined(work, u"variants")),
        batchLog(joined(output, u"batch.log")) {}

  Text package(const Text& variant) const { return joined(output, variant + u".apk"); }
  Text log(const Text& variant) const { return joined(logs, variant + u".log"); }
  Text tree(const Text& variant) const { return joined(variants, variant); }

  Text output;
  Text logs;
  Text work;
  Text client;    // the client, unpacked once
  Text variants;  // a tree per variant
  Text batchLog;  // the steps done once for all variants
};

// A variant whose change file has been read.
struct ReadyVariant {
  Variant variant;
  ChangeSet changes;
};

// What every variant shares, fixed before the first one starts.
struct SharedWork {
  const BatchPaths& paths;
  Text programDirectory;
  SigningKey key;
  Text clientFileName;
  ClientSettings clientSettings;  // as the reader found them in the unpacked client
  Text clientPackage;             // the client's package, which assets-only variants copy
  bool clientFullyUnpacked = true;  // false: work/client holds only the asset files
};

// The variant's tree: the unpacked client's files linked into it (copied
// where no link can be made), so that a variant does not write the client's
// assets again. Every change replaces a file (a new one renamed over it)
// instead of writing into it, so the client's files stay as they were
// unpacked for the variants after; the files that apktool's build writes
// into are the variant's own copies.
bool makeVariantTree(const Text& client, const ProjectLayout& project) {
  if (!platform::removeDirectoryTree(project.projectDirectory()) ||
      !platform::linkDirectoryTree(client, project.projectDirectory(), {u"build", u"dist"})) {
    return false;
  }
  for (const ProjectFile file : Apktool::filesBuildWritesInPlace()) {
    const Text shared = projectPath(client, file);
    if (platform::isFile(shared) && platform::copyFileReplacing(shared, project.file(file)) != platform::FsStatus::Ok) {
      return false;
    }
  }
  return true;
}

// One variant from the copy of the client to its package; runs on a worker
// thread and touches nothing of other variants.
VariantResult makeVariant(const SharedWork& shared, const ReadyVariant& ready) {
  const auto start = std::chrono::steady_clock::now();
  const Text& name = ready.variant.name;
  const BatchPaths& paths = shared.paths;
  VariantResult result;
  result.name = utf8(name);
  result.log = utf8(paths.log(name));
  auto finish = [&](const char* failedStep) {
    result.produced = failedStep == nullptr;
    if (failedStep) {
      result.failedStep = failedStep;
      result.cancelled = platform::processCancel().cancelled();
      if (platform::pathExists(paths.tree(name))) result.tree = utf8(paths.tree(name));
    } else {
      result.package = utf8(paths.package(name));
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
  };

  FileJobLog log(paths.log(name));
  if (!log.isOpen()) return finish("log");
  CommandRunner runner;
  runner.bindOutput(outputInto(log));
  const JobContext context{runner, log, shared.programDirectory};
  // The variant's build gets the variant's name, so its package is dist/new_<variant>.apk.
  const ProjectLayout project(paths.tree(name), name + u".apk");

  log.append(u"变体：" + name + u"（" + ready.variant.changeFile + u"）\r\n");
  // A variant that changes only assets needs no tree: the few asset files,
  // changed, then the client's package copied with them in their places.
  std::optional<RoadOutcome> road;
  if (changesOnlyAssets(ready.changes)) {
    if (!copyAssetFiles(paths.client, project)) {
      log.appendFailure(u"\r\n复制资源文件失败：" + project.projectDirectory() + u"\r\n");
      return finish("copy");
    }
    road = repackAssetsOnly(context, shared.clientPackage, project, shared.clientSettings, ready.changes, shared.key);
  }
  // Any other variant is made from the client's package in place when it can.
  if (!road && !changesOnlyAssets(ready.changes)) {
    road = rebrandInPlace(context, shared.clientPackage, project, ready.changes, shared.key);
  }
  if (!road) {
    // A tree left by an earlier batch (or by the road above) gives way to a
    // fresh tree of the unpacked client's files, or to an unpack of its own
    // when the batch unpacked only the assets.
    if (shared.clientFullyUnpacked) {
      if (!makeVariantTree(paths.client, project)) {
        log.appendFailure(u"\r\n复制反编译目录失败：" + project.projectDirectory() + u"\r\n");
        return finish("copy");
      }
      road = repackWithChanges(context, project, shared.clientSettings, ready.changes, shared.key);
    } else {
      if (!unpackStep(context, shared.clientPackage, project).succeeded) return finish("unpack");
      road = repackWithChanges(context, project, readClientSettings(project), ready.changes, shared.key);
    }
  }
  if (road->failedStep) return finish(roadStepName(*road->failedStep));
  if (!platform::moveFileReplacing(project.signedOutput(), paths.package(name))) {
    log.appendFailure(u"\r\n移动签名后的apk失败：" + paths.package(name) + u"\r\n");
    return finish("move");
  }
  log.append(u"\r\n输出：" + paths.package(name) + u"\r\n");
  platform::removeDirectoryTree(project.projectDirectory());
  return finish(nullptr);
}

// Runs the variants on `jobs` workers; the results in the variants' order.
// Once the batch is cancelled (Ctrl-C: platform::processCancel()) the
// variants that run end their tools and fail, and no worker takes a new one:
// those stay "not started". Every worker ends: each tool run has its limits
// and ends at once on the cancel, so the joins below end too.
std::vector<VariantResult> makeVariants(const SharedWork& shared, const std::vector<ReadyVariant>& variants,
                                        unsigned jobs, BatchProgress& progress) {
  std::vector<VariantResult> results(variants.size());
  for (std::size_t i = 0; i < variants.size(); ++i) {
    results[i].name = utf8(variants[i].variant.name);
    results[i].log = utf8(shared.paths.log(variants[i].variant.name));
    results[i].started = false;
    results[i].cancelled = true;  // until a worker takes it
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < variants.size() && !platform::processCancel().cancelled();
         i = next.fetch_add(1)) {
      progress.started();
      try {
        results[i] = makeVariant(shared, variants[i]);
      } catch (const std::exception&) {  // memory ran out, a thread could not be made
        results[i].started = true;
        results[i].cancelled = false;
        results[i].failedStep = "internal error";
      }
      progress.finished(results[i].produced);
    }
  };
  std::vector<std::thread> workers;
  for (unsigned k = 1; k < jobs; ++k) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {  // no more threads: the ones there take every variant
      break;
    }
  }
  work();  // this thread is a worker too
  for (std::thread& worker : workers) worker.join();
  return results;
}

unsigned defaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

int runBatch(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<std::vector<Variant>> planned = planVariants(invocation.variantFiles, invocation.shard, &error);
  if (!planned) {
    err << "pendrok-cli: " << error << std::endl;
    return kExitUsage;
  }
  // Every change file is read before any work, the shard's or not: a wrong
  // one stops the batch on every machine alike.
  std::map<Text, std::vector<Change>> changeFiles;
  for (const Text& file : invocation.variantFiles) {
    std::optional<std::vector<Change>> changes = readChangeFile(file, &error);
    if (!changes) {
      err << "pendrok-cli: " << error << std::endl;
      return kExitFailed;
    }
    changeFiles.emplace(file, std::move(*changes));
  }
  std::vector<ReadyVariant> variants;  // in the plan's order
  for (const Variant& variant : *planned) variants.push_back({variant, asChangeSet(changeFiles.at(variant.changeFile))});
  if (!platform::isFile(invocation.apk)) {
    err << "pendrok-cli: no client package at " << utf8(invocation.apk) << std::endl;
    return kExitFailed;
  }
  if (const std::optional<std::string> missing = missingKeystore(invocation)) {
    err << "pendrok-cli: " << *missing << std::endl;
    return kExitFailed;
  }
  if (variants.empty()) {
    out << summaryTable({});
    return kExitSucceeded;
  }

  const BatchPaths paths(invocation.outputDirectory);
  if (!platform::createDirectoryChain(paths.logs) || !platform::createDirectoryChain(paths.variants)) {
    err << "pendrok-cli: cannot make the directories under " << utf8(paths.output) << std::endl;
    return kExitFailed;
  }
  FileJobLog batchLog(paths.batchLog);
  if (!batchLog.isOpen()) {
    err << "pendrok-cli: cannot write " << utf8(paths.batchLog) << std::endl;
    return kExitFailed;
  }
  CommandRunner runner;
  runner.bindOutput(outputInto(batchLog));
  const Text programDirectory = pendrok::programDirectory();
  const JobContext context{runner, batchLog, programDirectory};
  SharedWork shared{paths, programDirectory, signingKeyFor(invocation, programDirectory),
                    deriveFromApkPath(invocation.apk).apkFileName, {}, invocation.apk, true};

  BatchProgress progress(err, variants.size(), TerminalProgress::standardErrorIsTerminal());
  // The keystore once, before any variant wants it, and the client once. The
  // two run at the same time; the keystore's lines join the batch log after
  // the unpack's.
  KeystoreInAdvance keystore(context, shared.key);
  const ProjectLayout client(paths.client, shared.clientFileName);
  // When every variant changes only assets, the client's asset files are all
  // the variants need of it; else (or when they cannot be read so) apktool
  // unpacks it whole.
  const bool everyVariantAssetsOnly = std::all_of(variants.begin(), variants.end(), [](const ReadyVariant& ready) {
    return changesOnlyAssets(ready.changes);
  });
  bool unpacked = false;
  if (everyVariantAssetsOnly) {
    const ZipOutcome extracted = extractAssetFiles(invocation.apk, client);
    unpacked = extracted.ok();
    shared.clientFullyUnpacked = !unpacked;
    if (!unpacked) {
      batchLog.append(u"\r\n无法直接读取安装包的资源文件：" + describeZipOutcome(extracted) + u"，改用apktool\r\n");
    } else {
      batchLog.append(u"\r\n各变体仅改动资源文件，已从安装包取出资源文件（未调用apktool）\r\n");
    }
  }
  if (!unpacked) unpacked = unpackSettingAssetsAside(context, invocation.apk, client).succeeded;
  const bool keystoreReady = keystore.finish(batchLog);
  if (!keystoreReady || !unpacked) progress.stop();
  if (platform::processCancel().cancelled()) {
    batchLog.appendFailure(u"\r\n已取消\r\n");
    err << "pendrok-cli: cancelled before any variant, see " << utf8(paths.batchLog) << std::endl;
    return kExitCancelled;
  }
  if (!keystoreReady) {
    err << "pendrok-cli: no keystore to sign with, see " << utf8(paths.batchLog) << std::endl;
    return kExitFailed;
  }
  if (!unpacked) {
    err << "pendrok-cli: the client could not be unpacked, see " << utf8(paths.batchLog) << std::endl;
    return kExitFailed;
  }
  shared.clientSettings = readClientSettings(client);

  const unsigned jobs = static_cast<unsigned>(
      std::min<std::size_t>(invocation.jobs ? static_cast<unsigned>(*invocation.jobs) : defaultJobs(), variants.size()));
  progress.variantsBegin();
  const std::vector<VariantResult> results = makeVariants(shared, variants, jobs, progress);
  progress.stop();
  const bool everyVariantProduced =
      std::all_of(results.begin(), results.end(), [](const VariantResult& result) { return result.produced; });
  // The unpacked client is no longer needed; the trees of failed variants stay.
  platform::removeDirectoryTree(paths.client);
  if (everyVariantProduced) platform::removeDirectoryTree(paths.work);
  out << summaryTable(results) << std::flush;
  if (std::any_of(results.begin(), results.end(), [](const VariantResult& result) { return result.cancelled; })) {
    return kExitCancelled;
  }
  return everyVariantProduced ? kExitSucceeded : kExitFailed;
}

}  // namespace pendrok::cli
