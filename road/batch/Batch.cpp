#include "road/batch/Batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <system_error>
#include <thread>

#include "platform/CancelSource.h"
#include "platform/CodePages.h"
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "road/AssetsOnlyRoad.h"
#include "road/batch/BatchClient.h"
#include "road/inplace/BinaryRoad.h"
#include "road/batch/ChangeFile.h"
#include "road/KeystoreInAdvance.h"
#include "road/RoadChoice.h"
#include "road/split/SplitSetRoad.h"
#include "road/UsablePackage.h"
#include "settings/ClientSettings.h"
#include "workspace/FileJobLog.h"
#include "workspace/LogOutputSink.h"
#include "signing/EntryDigestCache.h"
#include "workspace/Workspace.h"
#include "workspace/tools/Apktool.h"

namespace pendrok {

namespace {

Text joined(const Text& directory, const Text& name) { return directory + platform::kPathSeparator + name; }

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The batch's cancel: the context's own, or the process-wide one (Ctrl-C).
bool cancelled(const JobContext& context) { return jobCancelled(context); }

// What every variant shares, fixed before the first one starts.
struct SharedWork {
  const JobContext& context;
  const BatchPaths& paths;
  const BatchRequest& request;
  // The client made ready once (BatchClient.h says how the workers share it).
  BatchClient& client;
  // The processors, shared out between the workers (threadsOfWorker).
  unsigned processors = 1;
  unsigned jobs = 1;
  BatchObserver& observer;
  // The v1 digests of the client's entries, hashed by the first variant that
  // signs them (EntryDigestCache.h says how the variants share it).
  EntryDigestCache& knownDigests;
  // Made while the first variants copy the client: a variant waits for it
  // before it signs (KeystoreInAdvance::ready), then finds it there or not.
  KeystoreInAdvance& keystore;
  // A split set, opened once: every variant is made from it on its road.
  const SetInPlace* set = nullptr;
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

// One variant from its tree to its package; runs on a worker thread and
// touches nothing of other variants. `result` is the variant's own slot.
// The threads the work in the process of worker `worker` may keep busy at
// once (the signer's hashing): the processors shared out between the
// workers, the first ones taking one more each where they do not divide
// evenly, at least one. A worker runs one variant at a time, so the variants
// at once and their hashing threads stay within the processors (unless more
// variants than processors were asked to run at once).
unsigned threadsOfWorker(const SharedWork& shared, unsigned worker) {
  const unsigned share = shared.processors / shared.jobs + (worker < shared.processors % shared.jobs ? 1 : 0);
  return std::max(1u, share);
}

void makeVariant(const SharedWork& shared, const ReadyVariant& ready, std::size_t index, unsigned threads,
                 VariantStatus& result) {
  const Clock::time_point start = Clock::now();
  const Text& name = ready.variant.name;
  const BatchPaths& paths = shared.paths;
  auto at = [&](VariantStep step) {
    result.state = VariantState::Running;
    result.step = step;
    result.seconds = secondsSince(start);
    shared.observer.variantAt(index, result);
  };
  auto fail = [&] {
    result.state = cancelled(shared.context) ? VariantState::Cancelled : VariantState::Failed;
    if (platform::pathExists(paths.tree(name))) result.tree = paths.tree(name);
    result.seconds = secondsSince(start);
  };

  at(VariantStep::Log);
  FileJobLog log(paths.log(name));
  if (!log.isOpen()) return fail();
  CommandRunner runner;
  runner.bindOutput(outputInto(log));
  const JobContext context{runner,        log, shared.context.programDirectory, shared.context.control,
                           &shared.knownDigests, threads};
  // The variant's build gets the variant's name, so its package is dist/new_<variant>.apk
  // (a set's: dist/new_<variant>.xapk, or a folder).
  const Text extension = shared.set ? splitSetExtension(shared.set->set.kind) : Text(u".apk");
  const ProjectLayout project(paths.tree(name), name + extension);
  const Text output = paths.output + platform::kPathSeparator + name + extension;
  const StepListener onStep = [&](RoadStep step) {
    at(variantStepOf(step));
    if (step == RoadStep::Sign) shared.keystore.ready();
  };
  // The batch makes the keystore: a variant that finds none says so and
  // does not make another.
  SigningKey key = shared.request.key;
  key.madeWhenMissing = false;
  BatchClient& client = shared.client;
  // The work in the process watches the cancel between its steps (and the
  // copy and the hashing within theirs), as each tool run does.
  auto copyAssetFilesOrFail = [&] {
    at(VariantStep::Copy);
    if (cancelled(shared.context)) return false;
    if (copyAssetFiles(client.assetFiles(), project)) return true;
    log.appendFailure(u"\r\n复制资源文件失败：" + project.projectDirectory() + u"\r\n");
    return false;
  };

  log.append(u"变体：" + name + u"（" + ready.variant.changeFile + u"）\r\n");
  const RoadChoice choice = chooseRoads(ready.changes);
  if (!shared.set) logApktoolOnly(log, choice);
  // A variant that changes only assets needs no tree: the few asset files,
  // changed, then the client's package copied with them in their places.
  RoadResult road = RoadResult::gaveWay();
  if (shared.set) {
    at(VariantStep::Changes);
    if (!platform::removeDirectoryTree(project.projectDirectory()) ||
        !platform::createDirectoryChain(project.projectDirectory())) {
      log.appendFailure(u"\r\n无法写入：" + project.projectDirectory() + u"\r\n");
      return fail();
    }
    road = rebrandSetInPlace(context, *shared.set, project, ready.changes, key, nullptr, onStep);
  } else if (choice.first() == Road::AssetsOnly) {
    if (!copyAssetFilesOrFail()) return fail();
    road = repackAssetsOnly(context, shared.request.clientPackage, project, client.assetSettings(), ready.changes,
                            key, nullptr, onStep);
  } else if (choice.first() != Road::InPlace) {
    // apktool's road only (the choice's line says why).
  } else if (const ClientInPlace* inPlace = client.inPlace()) {
    // Any other variant is made from the client's package in place when it
    // can, from the package the batch opened once.
    if (!copyAssetFilesOrFail()) return fail();
    at(VariantStep::Changes);
    road = rebrandInPlace(context, *inPlace, project, ready.changes, key, nullptr, onStep);
  } else if (client.unpackedAtOnce()) {
    at(VariantStep::Changes);
    road = rebrandInPlace(context, shared.request.clientPackage, project, ready.changes, key, nullptr, onStep);
  } else {
    client.explainNoInPlace(log);
  }
  if (!road.tookThePackage()) {
    if (cancelled(shared.context)) return fail();
    // A tree left by an earlier batch (or by the road above) gives way to a
    // fresh tree of the unpacked client's files; the first variant here
    // has the client unpacked.
    at(VariantStep::Unpack);
    const ClientSettings* unpacked = client.unpacked(name);
    if (!unpacked) {
      log.appendFailure(u"\r\n客户端反编译失败，见 " + paths.batchLog + u"\r\n");
      return fail();
    }
    at(VariantStep::Copy);
    if (cancelled(shared.context)) return fail();
    if (!makeVariantTree(client.unpackedDirectory(), project)) {
      log.appendFailure(u"\r\n复制反编译目录失败：" + project.projectDirectory() + u"\r\n");
      return fail();
    }
    road = repackWithChanges(context, project, *unpacked, ready.changes, key, nullptr, onStep);
  }
  if (road.outcome().failedStep) {
    // The check runs within the signing step: the row names the step that failed.
    result.step = variantStepOf(*road.outcome().failedStep);
    return fail();
  }
  // A cancel that came while the variant's last steps ran in the process
  // keeps its package out of OUTDIR, however late: the variant is cancelled.
  at(VariantStep::Move);
  if (cancelled(shared.context)) return fail();
  if ((shared.set && !platform::removeDirectoryTree(output)) ||
      !platform::moveFileReplacing(project.signedOutput(), output)) {
    log.appendFailure(u"\r\n移动签名后的apk失败：" + output + u"\r\n");
    return fail();
  }
  // No step reads the package again: its memory goes to the variants after
  // it, which then need fewer fresh pages for their own packages.
  if (platform::isFile(output)) platform::releaseCachedContent(output);
  log.append(u"\r\n输出：" + output + u"\r\n");
  platform::removeDirectoryTree(project.projectDirectory());
  result.state = VariantState::Produced;
  result.package = output;
  result.seconds = secondsSince(start);
}

// The line of the batch's log for a variant that has ended.
Text endLine(const VariantStatus& variant) {
  switch (variant.state) {
    case VariantState::Produced:
      return u"\r\n变体 " + variant.name + u" 完成：" + variant.package + u"\r\n";
    case VariantState::Failed:
      return u"\r\n变体 " + variant.name + u" " + variantStateTitle(variant) + u"，日志：" + variant.log + u"\r\n";
    case VariantState::Cancelled:
      return u"\r\n变体 " + variant.name + u" " + variantStateTitle(variant) + u"\r\n";
    case VariantState::Waiting:
    case VariantState::Running:
      break;
  }
  return {};
}

// Runs the variants on `jobs` workers; the results in the variants' order.
// Once the batch is cancelled the variants that run end their tools and
// fail, and no worker takes a new one: those stay waiting, then cancelled.
// Every worker ends: each tool run has its limits and ends at once on the
// cancel, so the joins below end too.
//
// The keystore is made while the first variants copy the client; once it
// is known to be missing (a variant has waited for it at its signing) no
// worker takes a new variant.
void makeVariants(const SharedWork& shared, unsigned jobs, std::vector<VariantStatus>& results) {
  const std::vector<ReadyVariant>& variants = shared.request.variants;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> noKeystore{false};
  auto work = [&](unsigned worker) {
    for (std::size_t i = next.fetch_add(1); i < variants.size() && !cancelled(shared.context) && !noKeystore;
         i = next.fetch_add(1)) {
      try {
        makeVariant(shared, variants[i], i, threadsOfWorker(shared, worker), results[i]);
      } catch (const std::exception&) {  // memory ran out, a thread could not be made
        results[i].state = VariantState::Failed;
        results[i].step = VariantStep::Internal;
      }
      if (results[i].state == VariantState::Failed || results[i].state == VariantState::Cancelled) {
        shared.context.log.appendFailure(endLine(results[i]));
      } else {
        shared.context.log.append(endLine(results[i]));
      }
      shared.observer.variantEnded(i, results[i]);
      if (!shared.keystore.ready()) noKeystore = true;
    }
  };
  std::vector<std::thread> workers;
  for (unsigned k = 1; k < jobs; ++k) {
    try {
      workers.emplace_back(work, k);
    } catch (const std::system_error&) {  // no more threads: the ones there take every variant
      break;
    }
  }
  work(0u);  // this thread is a worker too
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

Text variantStateTitle(const VariantStatus& variant) {
  switch (variant.state) {
    case VariantState::Waiting:
      return u"等待";
    case VariantState::Running:
      return u"正在" + variantStepTitle(*variant.step);
    case VariantState::Produced:
      return u"完成";
    case VariantState::Failed:
      return u"失败（" + (variant.step ? variantStepTitle(*variant.step) : Text(u"未开始")) + u"）";
    case VariantState::Cancelled:
      return variant.step ? u"已取消（" + variantStepTitle(*variant.step) + u"）" : Text(u"已取消");
  }
  return {};
}

std::optional<std::vector<ReadyVariant>> readBatch(const std::vector<Text>& changeFiles, const Shard& shard,
                                                   std::string* error, bool* namesClash) {
  *namesClash = false;
  const std::optional<std::vector<Variant>> planned = planVariants(changeFiles, shard, error);
  if (!planned) {
    *namesClash = true;
    return std::nullopt;
  }
  std::map<Text, std::vector<Change>> read;
  for (const Text& file : changeFiles) {
    std::optional<std::vector<Change>> changes = readChangeFile(file, error);
    if (!changes) return std::nullopt;
    read.emplace(file, std::move(*changes));
  }
  std::vector<ReadyVariant> variants;  // in the plan's order
  for (const Variant& variant : *planned) variants.push_back({variant, asChangeSet(read.at(variant.changeFile))});
  return variants;
}

BatchPaths::BatchPaths(const Text& outputDirectory)
    : output(platform::withoutTrailingSeparator(outputDirectory)),
      logs(joined(output, u"logs")),
      work(joined(output, u"work")),
      client(joined(work, u"client")),
      clientAssets(joined(work, u"client-assets")),
      variants(joined(work, u"variants")),
      batchLog(joined(output, u"batch.log")) {}

Text BatchPaths::package(const Text& variant) const { return joined(output, variant + u".apk"); }
Text BatchPaths::log(const Text& variant) const { return joined(logs, variant + u".log"); }
Text BatchPaths::tree(const Text& variant) const { return joined(variants, variant); }

bool BatchOutcome::everyVariantProduced() const {
  return preparation == Preparation::Ready && std::all_of(variants.begin(), variants.end(), [](const auto& variant) {
           return variant.state == VariantState::Produced;
         });
}

bool BatchOutcome::anyCancelled() const {
  return preparation == Preparation::Cancelled ||
         std::any_of(variants.begin(), variants.end(),
                     [](const auto& variant) { return variant.state == VariantState::Cancelled; });
}

unsigned defaultBatchJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

BatchOutcome runBatch(const JobContext& context, const BatchRequest& request, BatchObserver& observer) {
  const BatchPaths paths(request.outputDirectory);
  BatchOutcome outcome;
  outcome.batchLog = paths.batchLog;
  for (const ReadyVariant& ready : request.variants) {
    VariantStatus& result = outcome.variants.emplace_back();
    result.name = ready.variant.name;
    result.changeFile = ready.variant.changeFile;
    result.log = paths.log(ready.variant.name);
  }
  if (request.variants.empty()) return outcome;
  context.log.append(u"\r\n批量：" + decimalText(static_cast<long long>(request.variants.size())) +
                     u" 个变体，输出到 " + paths.output + u"\r\n");
  // A client no road can use is refused before anything is made; a split
  // set is opened once (and refused so) before the batch writes anything else.
  std::optional<SetInPlace> set;
  std::optional<Text> problem;
  if (splitSetKindOf(request.clientPackage)) {
    const bool outputExisted = platform::pathExists(paths.output);
    set = openSetInPlace(request.clientPackage, joined(paths.work, u"set"), outcome.clientProblem);
    if (!set) {
      problem = u"无法使用分包安装包 " + request.clientPackage + u"：" + outcome.clientProblem;
      if (!outputExisted) platform::removeDirectoryTree(paths.output);
    }
  } else {
    problem = unusablePackage(request.clientPackage);
  }
  if (problem) {
    context.log.appendFailure(u"\r\n" + *problem + u"\r\n");
    outcome.preparation = BatchOutcome::Preparation::UnusableClient;
    outcome.clientProblem = std::move(*problem);
    for (VariantStatus& result : outcome.variants) result.state = VariantState::Failed;
    return outcome;
  }

  if (!platform::createDirectoryChain(paths.logs) || !platform::createDirectoryChain(paths.variants)) {
    context.log.appendFailure(u"\r\n无法创建目录：" + paths.output + u"\r\n");
    outcome.preparation = BatchOutcome::Preparation::NoDirectories;
    return outcome;
  }
  FileJobLog batchLog(paths.batchLog);
  if (!batchLog.isOpen()) {
    context.log.appendFailure(u"\r\n无法写入：" + paths.batchLog + u"\r\n");
    outcome.preparation = BatchOutcome::Preparation::NoBatchLog;
    return outcome;
  }
  CommandRunner runner;
  runner.bindOutput(outputInto(batchLog));
  const JobContext onceContext{runner, batchLog, context.programDirectory, context.control};

  // The keystore once and the client once. The two run at the same time,
  // and the keystore goes on while the first variants copy the client; its
  // lines join the batch log after the client's once the variants are done.
  KeystoreInAdvance keystore(onceContext, request.key);
  const Text apkFileName = deriveFromApkPath(request.clientPackage).apkFileName;
  // The client's asset files are taken out of its package, and, when some
  // variant changes more than assets, the package is opened for the
  // in-place road; apktool unpacks it only for a variant that needs it.
  BatchClient client(onceContext, request.clientPackage, ProjectLayout(paths.clientAssets, apkFileName),
                     ProjectLayout(paths.client, apkFileName));
  const bool everyVariantAssetsOnly =
      std::all_of(request.variants.begin(), request.variants.end(),
                  [](const ReadyVariant& ready) { return chooseRoads(ready.changes).first() == Road::AssetsOnly; });
  if (set) {
    batchLog.append(u"\r\n已打开分包安装包（" + decimalText(static_cast<long long>(set->splits.size())) +
                    u" 个分包），读取各分包的清单和资源表，供各变体直接修改（未调用apktool）\r\n");
  }
  const BatchClient::Prepared prepared = set ? BatchClient::Prepared::Parts : client.prepare(!everyVariantAssetsOnly);
  if (cancelled(context)) {
    outcome.preparation = BatchOutcome::Preparation::Cancelled;
  } else if (prepared == BatchClient::Prepared::Failed) {
    outcome.preparation = BatchOutcome::Preparation::NotUnpacked;
  }
  if (outcome.preparation != BatchOutcome::Preparation::Ready) {
    keystore.finish(batchLog);
    if (outcome.preparation == BatchOutcome::Preparation::Cancelled) {
      batchLog.appendFailure(cancelledLine(Text(kBatchTitle)));
    }
    for (VariantStatus& result : outcome.variants) {
      result.state = outcome.preparation == BatchOutcome::Preparation::Cancelled ? VariantState::Cancelled
                                                                                 : VariantState::Failed;
    }
    context.log.appendFailure(u"\r\n批量未能开始，见 " + paths.batchLog + u"\r\n");
    return outcome;
  }

  EntryDigestCache knownDigests;
  const unsigned jobs = static_cast<unsigned>(
      std::min<std::size_t>(request.jobs ? request.jobs : defaultBatchJobs(), request.variants.size()));
  // Each variant's signer hashes on its worker's share of the processors.
  SharedWork shared{context, paths, request, client, defaultBatchJobs(), jobs, observer, knownDigests, keystore,
                    set ? &*set : nullptr};
  observer.variantsBegin();
  makeVariants(shared, jobs, outcome.variants);
  const bool keystoreReady = keystore.finish(batchLog);
  if (!keystoreReady && !cancelled(context)) {
    // No variant could be signed: those that ran failed at their signing.
    outcome.preparation = BatchOutcome::Preparation::NoKeystore;
    context.log.appendFailure(u"\r\n没有签名文件，批量未能完成，见 " + paths.batchLog + u"\r\n");
  }
  // Those no worker took because of the cancel, or for want of a keystore.
  for (std::size_t i = 0; i < outcome.variants.size(); ++i) {
    if (outcome.variants[i].state != VariantState::Waiting) continue;
    outcome.variants[i].state = keystoreReady || cancelled(context) ? VariantState::Cancelled : VariantState::Failed;
    observer.variantEnded(i, outcome.variants[i]);
  }
  // The prepared client is no longer needed; the trees of failed variants stay.
  set.reset();
  platform::removeDirectoryTree(joined(paths.work, u"set"));
  platform::removeDirectoryTree(paths.client);
  platform::removeDirectoryTree(paths.clientAssets);
  if (outcome.everyVariantProduced()) platform::removeDirectoryTree(paths.work);

  std::size_t produced = 0;
  for (const VariantStatus& result : outcome.variants) produced += result.state == VariantState::Produced;
  const Text counts = u"\r\n批量结束：成功 " + decimalText(static_cast<long long>(produced)) + u" 个，共 " +
                      decimalText(static_cast<long long>(outcome.variants.size())) + u" 个\r\n";
  if (outcome.everyVariantProduced()) {
    context.log.append(counts);
  } else {
    context.log.appendFailure(counts);
  }
  return outcome;
}

}  // namespace pendrok
