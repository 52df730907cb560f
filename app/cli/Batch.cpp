#include "app/cli/Batch.h"

#include <ostream>

#include "app/cli/BatchProgress.h"
#include "app/cli/BatchSummary.h"
#include "app/cli/ExitStatus.h"
#include "app/cli/KeyOptions.h"
#include "app/cli/MergedSet.h"
#include "app/cli/TerminalProgress.h"
#include "platform/CodePages.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "road/batch/Batch.h"
#include "road/split/MergedSetRoad.h"
#include "workspace/Workspace.h"

namespace pendrok::cli {

namespace {

std::string utf8(const Text& text) { return platform::encodeUtf8(text); }

// The batch's lines for the window's log panel have no place on the command
// line: its summary table says the same.
class DiscardedLog : public JobLog {
 public:
  void append(const Text&) override {}
  void appendFailure(const Text&) override {}
};

// The progress line follows the variants (from the worker threads).
class ProgressObserver : public BatchObserver {
 public:
  explicit ProgressObserver(BatchProgress& progress) : progress_(progress) {}
  void variantsBegin() override { progress_.variantsBegin(); }
  void variantAt(std::size_t, const pendrok::VariantStatus& variant) override {
    // Its first step: it has started.
    if (variant.step == VariantStep::Log) progress_.started();
  }
  void variantEnded(std::size_t, const pendrok::VariantStatus& variant) override {
    // finished() lowers the running count, so a variant that ended without starting is left out;
    // otherwise the unsigned count could wrap below zero. Done can therefore stay below the total
    // after a cancel.
    if (variant.started()) progress_.finished(variant.state == VariantState::Produced);
  }

 private:
  BatchProgress& progress_;
};

VariantResult summaryRow(const pendrok::VariantStatus& variant) {
  VariantResult row;
  row.name = utf8(variant.name);
  row.produced = variant.state == VariantState::Produced;
  row.cancelled = variant.state == VariantState::Cancelled;
  row.started = variant.started();
  // A cancelled variant also gets the step it had reached here, since the test is only that it was
  // not produced. Without a step the field stays empty.
  if (variant.step && !row.produced) row.failedStep = variantStepName(*variant.step);
  row.seconds = variant.seconds;
  row.package = utf8(variant.package);
  row.log = utf8(variant.log);
  row.tree = utf8(variant.tree);
  return row;
}

}  // namespace

int runBatch(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  std::string error;
  bool namesClash = false;
  std::optional<std::vector<ReadyVariant>> variants =
      readBatch(invocation.variantFiles, invocation.shard, &error, &namesClash);
  if (!variants) {
    err << "pendrok-cli: " << error << std::endl;
    return namesClash ? kExitUsage : kExitFailed;
  }
  if (!platform::isFile(invocation.apk) && !platform::isDirectory(invocation.apk)) {
    err << "pendrok-cli: no client package at " << utf8(invocation.apk) << std::endl;
    return kExitFailed;
  }
  if (const std::optional<std::string> missing = missingKeystore(invocation)) {
    err << "pendrok-cli: " << *missing << std::endl;
    return kExitFailed;
  }
  if (variants->empty()) {
    out << summaryTable({});
    return kExitSucceeded;
  }

  const Text programDirectory = pendrok::programDirectory();
  BatchRequest request{invocation.apk, invocation.outputDirectory, std::move(*variants),
                       signingKeyFor(invocation, programDirectory),
                       invocation.jobs ? static_cast<unsigned>(*invocation.jobs) : 0u};
  CommandRunner runner;
  DiscardedLog log;
  const JobContext context{runner, log, programDirectory,
                           RunControl::fromSettings(OperatorEnvironment::from(platform::environmentVariable))};
  BatchOutcome outcome;
  {
    BatchProgress progress(err, request.variants.size(), TerminalProgress::standardErrorIsTerminal());
    ProgressObserver observer(progress);
    // --merge: the set made into one package first, its lines on standard error.
    MergeLinesLog mergeLines(err);
    outcome = invocation.merge ? runMergedSetBatch(context, request, observer, mergeLines)
                               : pendrok::runBatch(context, request, observer);
    // The line is gone before anything else is written to standard error.
    progress.stop();
  }
  const std::string batchLog = utf8(outcome.batchLog);
  switch (outcome.preparation) {
    case BatchOutcome::Preparation::Ready:
      break;
    case BatchOutcome::Preparation::UnusableClient:
      err << "pendrok-cli: " << utf8(outcome.clientProblem) << std::endl;
      return kExitFailed;
    case BatchOutcome::Preparation::NoDirectories:
      err << "pendrok-cli: cannot make the directories under "
          << utf8(platform::withoutTrailingSeparator(invocation.outputDirectory)) << std::endl;
      return kExitFailed;
    case BatchOutcome::Preparation::NoBatchLog:
      err << "pendrok-cli: cannot write " << batchLog << std::endl;
      return kExitFailed;
    case BatchOutcome::Preparation::Cancelled:
      err << "pendrok-cli: cancelled before any variant, see " << batchLog << std::endl;
      return kExitCancelled;
    case BatchOutcome::Preparation::NoKeystore:
      err << "pendrok-cli: no keystore to sign with, see " << batchLog << std::endl;
      return kExitFailed;
    case BatchOutcome::Preparation::NotUnpacked:
      err << "pendrok-cli: the client could not be unpacked, see " << batchLog << std::endl;
      return kExitFailed;
  }
  std::vector<VariantResult> rows;
  for (const pendrok::VariantStatus& variant : outcome.variants) rows.push_back(summaryRow(variant));
  out << summaryTable(rows) << std::flush;
  if (outcome.anyCancelled()) return kExitCancelled;
  return outcome.everyVariantProduced() ? kExitSucceeded : kExitFailed;
}

}  // namespace pendrok::cli
