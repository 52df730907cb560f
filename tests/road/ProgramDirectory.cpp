/*
 * Builds the directory in the constructor: copy_file throws when a jar is missing, so no test runs
 * with half a set.
 */
#include "tests/road/ProgramDirectory.h"

#include "platform/Files.h"

namespace pendrok::road {

ProgramDirectory::ProgramDirectory() {
  const std::filesystem::path tools(PENDROK_TOOLS_DIR);
  for (const char* jar : {"apktool.jar", "apksigner.jar"}) {
    std::filesystem::copy_file(tools / jar, path() / jar);
  }
}

Text ProgramDirectory::text() const { return directory_.text() + platform::kPathSeparator; }

}  // namespace pendrok::road
