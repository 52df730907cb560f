// --merge on the command line: `rebrand SET CHANGES.ini --merge` writes
// <project>/dist/new_<name>.apk, `batch SET OUTDIR VARIANT.ini... --merge`
// OUTDIR/<variant>.apk, both on the core's merged road (MergedSetRoad.h).
// What is the command line's own: a refused set ends the command with its
// reason on standard error (exit 1), and a batch's merge lines go to
// standard error, as the batch's summary goes to standard output.
#pragma once

#include <iosfwd>

#include "platform/Text.h"
#include "workspace/JobLog.h"

namespace pendrok::cli {

// "pendrok-cli: <why>" on `err`; the exit status of a refused set.
int refusedSet(std::ostream& err, const Text& why);

// The lines of the merge before a batch, written to a stream as they come.
class MergeLinesLog : public JobLog {
 public:
  explicit MergeLinesLog(std::ostream& stream) : stream_(stream) {}
  void append(const Text& text) override;
  void appendFailure(const Text& text) override { append(text); }

 private:
  std::ostream& stream_;
};

}  // namespace pendrok::cli
