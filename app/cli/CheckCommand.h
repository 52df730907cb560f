// pendrok-cli check: a signed variant checked against the package it was
// made from (road/VariantCheck.h), one line per finding, or "检查通过".
#pragma once

#include <iosfwd>

#include "app/cli/CommandLineArguments.h"

namespace pendrok::cli {

// Prints each finding as a UTF-8 line to `out`, or the line "检查通过" when
// there is none; kExitSucceeded when there is none, kExitFailed when there are findings or a package is not there (said
// on `err`).
int runCheck(const Invocation& invocation, std::ostream& out, std::ostream& err);

}  // namespace pendrok::cli
