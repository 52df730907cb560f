// Runs one command of pendrok-cli on the core's road, step by step, and judges it by the steps' outcomes.
#pragma once

#include <iosfwd>

#include "app/cli/CommandLineArguments.h"

namespace pendrok::cli {

// Runs the command; the log and the settings go to `out`, the window's message boxes and
// the command line's own complaints to `err`. Returns kExitSucceeded when
// every step succeeded, else kExitFailed; a failed step ends the command.
int execute(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace pendrok::cli
