// A program directory of a test's own: a temporary directory holding copies
// of the two Java archives that Pendrok runs from its program directory, so
// that the keystore a signing makes lands here and never in the build tree.
#pragma once

#include <filesystem>

#include "platform/Text.h"
#include "tests/support/TestSupport.h"

namespace pendrok::road {

class ProgramDirectory {
 public:
  // Copies apktool.jar and apksigner.jar from the build's tools directory.
  ProgramDirectory();

  // The directory with its trailing separator, as FormServices gives it.
  Text text() const;
  const std::filesystem::path& path() const { return directory_.path(); }
  std::filesystem::path keystore() const { return path() / "tavo.keystore"; }
  std::filesystem::path apksigner() const { return path() / "apksigner.jar"; }

 private:
  test::TempDir directory_;
};

}  // namespace pendrok::road
