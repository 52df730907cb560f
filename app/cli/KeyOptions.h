// The signing key a command names (--keystore, --key-alias), or Pendrok's own.
#pragma once

#include <optional>
#include <string>

#include "app/cli/CommandLineArguments.h"
#include "workspace/Keystore.h"

namespace pendrok::cli {

// The key the command signs with, the passwords from the settings.
SigningKey signingKeyFor(const Invocation& invocation, const Text& programDirectory);

// What is wrong when the command names a keystore (--keystore) that does not
// exist: such a keystore is never made, so the command stops before any work.
std::optional<std::string> missingKeystore(const Invocation& invocation);

}  // namespace pendrok::cli
