// A batch: many variants of one client, one signed package per change file.
// The client is made ready once, and only as far as its variants need it
// (BatchClient.h): its asset files in OUTDIR/work/client-assets, its package
// opened for the in-place road when some variant changes more than assets,
// and apktool's unpack into OUTDIR/work/client only once a variant must take
// apktool's road. Each variant gets a tree of its own
// (OUTDIR/work/variants/<variant>: the few asset files, or links to the
// unpacked client's files), its changes, the repack, alignment, signing and
// verification, and leaves OUTDIR/<variant>.apk and its log
// OUTDIR/logs/<variant>.log. A variant that fails keeps its tree and does not
// stop the others. The steps done once write OUTDIR/batch.log.
//
// Every front end runs this: pendrok-cli batch and the window's 批量. The
// batch's cancel is the context's (JobContext::control, beside the
// process-wide one): once it is cancelled the running variants end their
// tools, and their work in the process stops at its next step (the package
// copy and the signer's hashing look at it within theirs too); they fail as
// cancelled, no package of theirs is moved to OUTDIR, and no further variant
// starts.
//
// Threads: the variants run on up to `jobs` worker threads (the calling
// thread is one of them). A worker owns everything of its variant: tree,
// runner, log file and result slot. The workers share what is fixed before
// they start (the client's asset files, its opened package and its settings,
// only read; the signing key), apktool's unpack of the client, made once by
// the first worker that needs it (BatchClient.h), the next variant to take
// (an atomic), the context's log and
// observer (both callable from any thread), the keystore that is made while
// the first variants copy the client (each waits for it before it signs;
// KeystoreInAdvance.h), and the v1 digests of the client's entries
// (EntryDigestCache.h). Each variant's signer hashes on its worker's share
// of the processors (shared out between the workers, at least one each), so
// that variants times hashing threads stay within the processors. The
// results are read after every worker has been joined.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "road/batch/BatchPlan.h"
#include "road/ProjectRoad.h"
#include "settings/ChangeSet.h"
#include "workspace/Keystore.h"
#include "workspace/ProjectJobs.h"

namespace pendrok {

enum class VariantState {
  Waiting,    // not taken yet
  Running,    // at `step`
  Produced,   // signed, verified, moved to OUTDIR
  Failed,     // at `step`
  Cancelled,  // at `step`; without one: never started
};

struct VariantStatus {
  Text name;
  Text changeFile;
  VariantState state = VariantState::Waiting;
  std::optional<VariantStep> step;
  double seconds = 0;  // from its start to its end (or to now, while it runs)
  Text package;        // Produced: OUTDIR/<variant>.apk
  Text log;            // OUTDIR/logs/<variant>.log
  Text tree;           // Failed or Cancelled: the tree kept, when there is one

  bool started() const { return step.has_value(); }
};

// The variant's state as the window's row says it: "等待", "正在<step>",
// "完成", "失败（<step>）", "已取消（<step>）" or "已取消" (never started).
Text variantStateTitle(const VariantStatus& variant);

// A variant whose change file has been read.
struct ReadyVariant {
  Variant variant;
  ChangeSet changes;
};

// Every change file read, then the plan (planVariants). nullopt with the
// reason when a file is unusable (`*namesClash` false) or two files make one
// variant (true); every file is read, the shard's or not, so that a wrong one
// stops the batch on every machine alike.
std::optional<std::vector<ReadyVariant>> readBatch(const std::vector<Text>& changeFiles, const Shard& shard,
                                                   std::string* error, bool* namesClash);

// Where a batch puts its work.
struct BatchPaths {
  explicit BatchPaths(const Text& outputDirectory);

  Text package(const Text& variant) const;
  Text log(const Text& variant) const;
  Text tree(const Text& variant) const;

  Text output;
  Text logs;
  Text work;
  Text client;        // the client unpacked by apktool, once, when a variant needs it
  Text clientAssets;  // the client's asset files, taken out of its package once
  Text variants;  // a tree per variant
  Text batchLog;  // the steps done once for all variants
};

// Told what the batch does, on whatever thread does it (the workers too);
// an observer's calls must be safe from any thread.
class BatchObserver {
 public:
  virtual ~BatchObserver() = default;
  // The client is prepared: the variants begin (the keystore may still be
  // in the making; a variant waits for it before it signs).
  virtual void variantsBegin() {}
  // A variant has been taken, or has moved on to a step (`variant.step`).
  virtual void variantAt(std::size_t index, const VariantStatus& variant) {}
  // A variant has ended (produced, failed or cancelled).
  virtual void variantEnded(std::size_t index, const VariantStatus& variant) {}
};

struct BatchRequest {
  Text clientPackage;
  Text outputDirectory;
  std::vector<ReadyVariant> variants;  // readBatch
  SigningKey key;
  unsigned jobs = 0;  // at most this many variants at once; 0: one per processor
};

struct BatchOutcome {
  // How the steps done once went; only Ready made variants.
  enum class Preparation { Ready, UnusableClient, NoDirectories, NoBatchLog, Cancelled, NoKeystore, NotUnpacked };
  Preparation preparation = Preparation::Ready;
  // UnusableClient: what is wrong with the client (UsablePackage.h), naming it and its damage.
  Text clientProblem;
  std::vector<VariantStatus> variants;  // in the plan's order; all Waiting unless Ready
  Text batchLog;

  bool everyVariantProduced() const;
  bool anyCancelled() const;
};

// Runs the batch to its end on the calling thread and its workers. The
// context gives the program directory and the control (limits, cancel); its
// log gets one line when the batch begins, one per variant as it ends and
// the counts at the end (the tools' output goes to the batch's own logs).
BatchOutcome runBatch(const JobContext& context, const BatchRequest& request, BatchObserver& observer);

// The number of variants at once when none is asked: one per processor.
unsigned defaultBatchJobs();

}  // namespace pendrok
