// The form's surroundings on a build machine, for every command of the
// command line.
#pragma once

#include "app/MainForm.h"
#include "app/cli/CommandLineArguments.h"

namespace pendrok::cli {

// No desktop, so the folders the window would open stay closed; the key is
// the one the command line names (Pendrok's own without --keystore).
FormServices servicesFor(const Invocation& invocation);

}  // namespace pendrok::cli
