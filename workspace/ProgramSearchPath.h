// The search path in which the tools are looked for: every program (the
// windows and pendrok-cli) appends its own directory at start-up, so that the
// tools laid out beside it are found.
#pragma once

#include "platform/Text.h"

namespace pendrok {

// The search path with the program directory appended after `oldValue` and a
// separator, whether or not it is listed already. An empty or missing old
// value gives the directory alone, and an empty directory leaves the old value
// as it is: on POSIX an empty entry in the search path means the current
// directory, which must never be searched for the tools by accident.
Text searchPathWithProgramDirectory(const Text& oldValue, const Text& programDirectory,
                                    char16_t separator);

// Appends the program directory to this process's "PATH", which every tool
// started later inherits. False when the variable cannot be set.
bool appendProgramDirectoryToSearchPath();

}  // namespace pendrok
