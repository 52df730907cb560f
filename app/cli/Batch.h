// pendrok-cli batch: the core's batch (road/Batch.h) with the command line's
// arguments, its progress line on a terminal, its summary table and its exit
// statuses. The cancel is the process's (Ctrl-C).
#pragma once

#include <iosfwd>

#include "app/cli/CommandLineArguments.h"

namespace pendrok::cli {

// Runs the batch; the summary table goes to `out`, complaints and the progress
// line (on a terminal) to `err`. kExitSucceeded when every variant was
// produced and verified, kExitFailed otherwise, kExitUsage for change files
// that would make two variants of one name.
int runBatch(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace pendrok::cli
