// Stand-ins for the tools Pendrok looks for and runs: small shell scripts
// that a test puts on the search path. POSIX only.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

namespace pendrok::test {

// Writes an executable shell script that runs `body`.
inline void writeScript(const std::filesystem::path& path, const std::string& body) {
  writeRaw(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec);
}

// A program that does nothing, standing for a tool that is merely present.
inline void writeIdleProgram(const std::filesystem::path& path) { writeScript(path, "exit 0\n"); }

}  // namespace pendrok::test
