/*
 * Checks what the platform layer reports about its surroundings against the real process and file
 * system: the program's own path, the search path separator, environment variables, the user's
 * data directory and whether a directory can be written to. Where platforms differ, `_WIN32` picks
 * the expected value, and one test exists on Windows only.
 */
#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Files.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/TestSupport.h"

namespace pendrok::platform {
namespace {

using test::TempDir;

TEST(ExecutablePath, NamesThisTestProgram) {
  const Text path = executablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(test::fsPath(path)));
  // `stem()` drops the extension, so one name fits a program with ".exe" and one without. Renaming
  // the test program means changing it here too.
  EXPECT_EQ(test::fsPath(path).stem(), "pendrok_platform_tests");
}

TEST(SearchPathSeparator, IsThePlatformsOwn) {
#ifdef _WIN32
  EXPECT_EQ(kSearchPathSeparator, u';');
#else
  EXPECT_EQ(kSearchPathSeparator, u':');
#endif
}

TEST(EnvironmentVariable, SetValueIsReadBackWhole) {
  const Text name = u"PENDROK_TEST_ROUND_TRIP";
  // The value holds Chinese letters, a `;` and a second `=`, so a read that cut it at a separator
  // or narrowed it would show.
  test::ScopedVariable variable(name, u"C:\\工具\\bin;D:\\x=y");
  EXPECT_EQ(environmentVariable(name), Text(u"C:\\工具\\bin;D:\\x=y"));
}

TEST(EnvironmentVariable, MissingVariableIsNotSet) {
  EXPECT_EQ(environmentVariable(u"PENDROK_TEST_NEVER_SET"), std::nullopt);
}

TEST(EnvironmentVariable, RefusesNamesThatCannotBeVariables) {
  EXPECT_FALSE(setEnvironmentVariable(Text(), u"x"));
  EXPECT_FALSE(setEnvironmentVariable(u"A=B", u"x"));
  // Splitting "A=B" at its `=` would have made a variable `A`.
  EXPECT_EQ(environmentVariable(u"A"), std::nullopt);
}

#ifdef _WIN32
// The C run-time's rule: an empty value removes the variable.
TEST(EnvironmentVariable, EmptyValueRemovesTheVariableOnWindows) {
  const Text name = u"PENDROK_TEST_EMPTIED";
  ASSERT_TRUE(setEnvironmentVariable(name, u"x"));
  ASSERT_TRUE(setEnvironmentVariable(name, Text()));
  EXPECT_EQ(environmentVariable(name), std::nullopt);
}
#endif

TEST(UserDataDirectory, IsProgramsOwnAndEndsInASeparator) {
  const Text directory = userDataDirectory();
  ASSERT_FALSE(directory.empty());
#ifdef _WIN32
  EXPECT_TRUE(directory.ends_with(u"\\Pendrok\\")) << test::utf8(directory);
#else
  EXPECT_TRUE(directory.ends_with(u"/pendrok/")) << test::utf8(directory);
#endif
}

TEST(IsDirectoryWritable, TellsWritableFromMissingAndLeavesNothingBehind) {
  TempDir dir;
  EXPECT_TRUE(isDirectoryWritable(dir.text()));
  EXPECT_TRUE(isDirectoryWritable(dir.text() + kPathSeparator));
  // Counted after both successful checks, so a probe file left by either would show.
  EXPECT_EQ(test::entriesIn(dir.path()), 0u);
  EXPECT_FALSE(isDirectoryWritable(dir.file("missing")));
  EXPECT_FALSE(isDirectoryWritable(Text()));
}

}  // namespace
}  // namespace pendrok::platform
