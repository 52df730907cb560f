// The search for a program named without a directory: the directories of the
// search path in order, never the current directory.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/TestSupport.h"

namespace pendrok::platform {
namespace {

using test::childWriterFileName;
using test::childWriterSpec;
using test::fsPath;
using test::TempDir;

#ifdef _WIN32
// Added to the files on disk only; the tests search for the bare name, so the search itself has to
// supply the suffix.
const Text kExecutableSuffix = u".exe";
#else
const Text kExecutableSuffix;
#endif

// A copy of child_writer named `name` (plus the executable suffix) in `directory`.
Text placeProgram(const std::filesystem::path& directory, const std::string& name) {
  std::filesystem::create_directories(directory);
  const auto target = directory / fsPath(test::u(name) + kExecutableSuffix);
  // copy_file throws when the target already exists, so a name can be placed only once in a
  // directory.
  std::filesystem::copy_file(fsPath(test::childWriterPath()), target);
  return test::textPath(target);
}

// Puts separators only between entries, as in "a;b" on Windows, because an empty entry can stand
// for the current directory.
Text searchPath(std::initializer_list<Text> directories) {
  Text path;
  for (const Text& directory : directories) {
    if (!path.empty()) path += kSearchPathSeparator;
    path += directory;
  }
  return path;
}

// Changes the current directory of the whole process until the end of the scope. Declare it after
// the TempDir it enters: destruction runs in reverse order, so the directory is left before the
// TempDir goes.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& directory)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~CurrentDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

TEST(FindProgramInSearchPath, TakesTheFirstDirectoryThatHoldsIt) {
  TempDir dir;
  placeProgram(dir.path() / "second", "pendrok-tool");
  const Text expected = placeProgram(dir.path() / "third", "pendrok-tool");
  // A directory bearing the program's name must be passed over. "empty" is never created, so a
  // missing directory must not stop the search either; "third" then wins because it precedes
  // "second" in the path.
  std::filesystem::create_directories(dir.path() / "first" / fsPath(u"pendrok-tool" + kExecutableSuffix));
  test::ScopedVariable path(u"PATH", searchPath({dir.file("empty"), dir.file("first"),
                                                 dir.file("third"), dir.file("second")}));
  const auto found = findProgramInSearchPath(u"pendrok-tool");
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(samePath(*found, expected)) << test::utf8(*found);
}

TEST(FindProgramInSearchPath, NeverLooksInTheCurrentDirectory) {
  TempDir dir;
  placeProgram(dir.path(), "pendrok-here-only");
  CurrentDirectory inside(dir.path());
  // Even an explicit "." in the path must not lead to the program, which lies in the current
  // directory at this point.
  test::ScopedVariable path(u"PATH", searchPath({u".", test::textPath(test::testBinaryDirectory())}));
  EXPECT_EQ(findProgramInSearchPath(u"pendrok-here-only"), std::nullopt);
  // Starting the program by its bare name must fail as well, not just the lookup.
  auto run = test::runCapturing(childWriterSpec({u"out:" + test::hex("x")}, u"pendrok-here-only"));
  EXPECT_FALSE(run.outcome.ran);
  EXPECT_TRUE(run.chunks.empty());
}

TEST(FindProgramInSearchPath, GivesNothingForNamesWithADirectoryOrWithoutPath) {
  EXPECT_EQ(findProgramInSearchPath(test::childWriterPath()), std::nullopt);
  EXPECT_EQ(findProgramInSearchPath(Text()), std::nullopt);
  // The full path and the empty name were refused with the usual PATH; from here on it is empty,
  // so even the child program's real file name is not found.
  test::ScopedVariable path(u"PATH", u"");
  EXPECT_EQ(findProgramInSearchPath(childWriterFileName()), std::nullopt);
}

TEST(RunProcess, StartsAProgramNamedBareThroughTheSearchPath) {
  TempDir dir;
  placeProgram(dir.path() / "tools", "pendrok-bare");
  test::ScopedVariable path(u"PATH", searchPath({dir.file("tools")}));
  auto spec = childWriterSpec({u"echo:found"}, u"pendrok-bare");
  auto run = test::runCapturing(spec);
  ASSERT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.output(), "found");
}

}  // namespace
}  // namespace pendrok::platform
