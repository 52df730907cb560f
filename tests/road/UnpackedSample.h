// The sample client as the form unpacks it, made once per build of the sample
// and kept on disk, and a fixture that opens a copy of it in a fresh form: the
// tests of the changes work on that copy instead of running apktool again.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tests/road/ProgramDirectory.h"
#include "tests/road/RoadForm.h"
#include "tests/road/TreeSnapshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace pendrok::road {

// The sample client as it unpacks (through the form) into a directory named
// sample-client. Unpacked by the first caller of a build; later callers, in
// this process or another, wait for it and find it on disk. Throws when the
// unpack fails.
// Read only: copy it before changing anything.
const std::filesystem::path& unpackedSample();

// A test on a copy of the unpacked sample, opened in a fresh form as right
// after an unpack: the package <work>/client.apk is chosen and the settings
// reader has filled the form.
class UnpackedSampleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;

  // A file of the project copy, by its path relative to the project.
  std::filesystem::path projectFile(const std::string& relative) const { return project / relative; }
  TreeSnapshot projectSnapshot() const { return TreeSnapshot::of(project); }
  // A log text with each "@{relative}" replaced by the full path of that
  // project file, as the log names it.
  Text withProjectPaths(const Text& pattern) const;

  test::TempDir work;
  ProgramDirectory programDirectory;
  std::filesystem::path apk = work.path() / "client.apk";
  std::filesystem::path project = work.path() / "client";
  std::unique_ptr<RoadForm> road;

 private:
  static std::string unpackError_;
};

}  // namespace pendrok::road
