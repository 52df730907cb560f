/*
 * Reads the process's search path, joins the program directory to it in a function that touches no
 * environment, and writes the result back.
 */
#include "workspace/ProgramSearchPath.h"

#include "platform/Environment.h"
#include "workspace/Workspace.h"

namespace pendrok {

namespace {
constexpr char16_t kSearchPathVariable[] = u"PATH";
}

Text searchPathWithProgramDirectory(const Text& oldValue, const Text& programDirectory,
                                    char16_t separator) {
  if (programDirectory.empty()) return oldValue;
  if (oldValue.empty()) return programDirectory;
  // With ';' as separator, "A;B" and "C" give "A;B;C", so directories listed earlier are searched
  // first.
  return oldValue + separator + programDirectory;
}

bool appendProgramDirectoryToSearchPath() {
  Text oldValue = platform::environmentVariable(kSearchPathVariable).value_or(Text());
  return platform::setEnvironmentVariable(
      kSearchPathVariable,
      searchPathWithProgramDirectory(oldValue, programDirectory(), platform::kSearchPathSeparator));
}

}  // namespace pendrok
