// pendrok-cli batch: many variants of one client. The client is unpacked once
// into OUTDIR/work/client; each variant is a copy of that tree (without build/
// and dist/) that gets its change file's changes, is repacked, aligned,
// signed and verified, and leaves OUTDIR/<variant>.apk and the log
// OUTDIR/logs/<variant>.log. A variant that fails keeps its tree
// (OUTDIR/work/variants/<variant>) and does not stop the others.
//
// Threads: the variants run on up to --jobs worker threads of their own. A
// worker owns everything of its variant (tree, runner, log file, result slot);
// what the workers share is the variant queue's next index and the progress
// counts (atomics), the unpacked client (only read), and the keystore, made
// before any worker starts: on a thread of its own while the client is
// unpacked, its lines kept apart and added to the batch log afterwards.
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
