/*
 * Checks that the program's own directory is put at the end of the search path. The joining is
 * tested on plain strings first, with the separator passed in, so that both ':' and ';' can be
 * tried on one platform. The second test then changes this process's real PATH, set through a
 * ScopedVariable in a block of its own for each starting value.
 */
#include "workspace/ProgramSearchPath.h"

#include <gtest/gtest.h>

#include "platform/Environment.h"
#include "platform/Files.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ScopedEnvironment.h"

namespace pendrok {
namespace {

struct SearchPathCase {
  const char16_t* oldValue;
  const char16_t* programDirectory;
  const char16_t* expected;
};

// On POSIX an empty entry in PATH means the current directory, so an empty side must bring no
// separator with it.
TEST(SearchPathWithProgramDirectory, AppendsTheDirectoryWithoutEverAddingAnEmptyEntry) {
  const SearchPathCase cases[] = {
      {u"/usr/bin:/bin", u"/opt/pendrok/", u"/usr/bin:/bin:/opt/pendrok/"},
      {u"/opt/pendrok/", u"/opt/pendrok/", u"/opt/pendrok/:/opt/pendrok/"},  // appended on every start
      {u"", u"/opt/pendrok/", u"/opt/pendrok/"},                             // unset or empty: the directory alone
      {u"/usr/bin", u"", u"/usr/bin"},                                       // no directory: unchanged
  };
  for (const SearchPathCase& c : cases) {
    EXPECT_EQ(searchPathWithProgramDirectory(c.oldValue, c.programDirectory, u':'), c.expected)
        << test::utf8(c.oldValue);
  }
  EXPECT_EQ(searchPathWithProgramDirectory(u"C:\\Windows", u"D:\\", u';'), u"C:\\Windows;D:\\");
}

TEST(AppendProgramDirectoryToSearchPath, ExtendsThisProcesssPath) {
  const Text directory = test::textPath(test::testBinaryDirectory()) + platform::kPathSeparator;
  const Text oldPath = Text(u"first") + platform::kSearchPathSeparator + u"second";
  {
    test::ScopedVariable path(u"PATH", std::optional<Text>(oldPath));
    ASSERT_TRUE(appendProgramDirectoryToSearchPath());
    EXPECT_EQ(platform::environmentVariable(u"PATH"), oldPath + platform::kSearchPathSeparator + directory);
  }
  {
    // An empty optional gives no old value, so the directory has to stand alone.
    test::ScopedVariable path(u"PATH", std::optional<Text>());
    ASSERT_TRUE(appendProgramDirectoryToSearchPath());
    EXPECT_EQ(platform::environmentVariable(u"PATH"), directory);
  }
}

}  // namespace
}  // namespace pendrok
