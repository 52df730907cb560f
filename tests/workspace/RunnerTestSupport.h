// Command lines for runner tests: small /bin/sh scripts whose arguments travel
// as separate arguments, never through the script text.
#pragma once

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "workspace/CommandLine.h"

namespace pendrok::test {

// Waits up to ten seconds for the file named by its argument; fails after that.
inline constexpr char kWaitForFile[] =
    "waitFor() { i=0; while [ ! -e \"$1\" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done;"
    " [ -e \"$1\" ]; }; ";

inline CommandLine shell(const std::string& script, const std::vector<std::string>& args = {}) {
  CommandLine line(u"/bin/sh");
  line.arg(u"-c").arg(u(script)).arg(u"sh");
  for (const auto& a : args) line.quotedArg(u(a));
  return line;
}

inline void touch(const std::filesystem::path& path) { writeRaw(path, ""); }

}  // namespace pendrok::test
