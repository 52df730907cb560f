// The form's surroundings on a build machine, for every command of the
// command line.
#pragma once

#include <optional>
#include <string>

#include "app/MainForm.h"
#include "app/cli/CommandLineArguments.h"

namespace pendrok::cli {

// No desktop, so the folders the window would open stay closed; the key is
// the one the command line names (Pendrok's own without --keystore).
FormServices servicesFor(const Invocation& invocation);

// What is wrong when the command names a keystore (--keystore) that does not
// exist: such a keystore is never made, so the command stops before any work.
std::optional<std::string> missingKeystore(const Invocation& invocation);

}  // namespace pendrok::cli
