// Where a program named without a directory is found.
#include <gtest/gtest.h>

#include "platform/Process.h"
#include "tests/support/TestSupport.h"
#include "tests/workspace/RecordingSinks.h"
#include "tests/support/ScopedEnvironment.h"
#include "workspace/CommandRunner.h"

namespace pendrok {
namespace {

using test::ScopedCurrentDirectory;
using test::ScopedVariable;
using test::TempDir;

// The tests plant an executable shell script under this one name in temporary directories, set
// PATH through ScopedVariable and compare the path that platform::findProgramInSearchPath returns
// with the expected one. The fixture's foundPath() turns an empty result into "(none)", so hits
// and misses share one comparison. The last test goes through CommandRunner instead and tells from
// the word the script prints which copy was started.
constexpr char kProgram[] = "pendrok-probe";

// `output` lands inside a single-quoted printf format, so it must hold no quote, percent sign or
// backslash if it is to be printed as given.
void writeProgram(const std::filesystem::path& directory, const std::string& output) {
  auto path = directory / kProgram;
  test::writeRaw(path, "#!/bin/sh\nprintf '" + output + "'\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

class SearchPath : public testing::Test {
 protected:
  Text foundPath() {
    auto found = platform::findProgramInSearchPath(test::u(kProgram));
    return found ? *found : Text(u"(none)");
  }
  Text inFirst() { return test::textPath(first_.path() / kProgram); }
  Text inSecond() { return test::textPath(second_.path() / kProgram); }
  std::string first() { return first_.path().string(); }
  std::string second() { return second_.path().string(); }

  TempDir first_;
  TempDir second_;
  TempDir current_;
};

TEST_F(SearchPath, DirectoriesAreSearchedInOrder) {
  writeProgram(first_.path(), "first");
  writeProgram(second_.path(), "second");
  ScopedVariable path("PATH", first() + ":" + second());
  EXPECT_EQ(foundPath(), inFirst());
}

TEST_F(SearchPath, AFileThatCannotBeRunIsPassedOver) {
  test::writeRaw(first_.path() / kProgram, "not a program");
  // A directory normally carries execute permission too, so looking at the permission bits alone
  // would accept this one.
  std::filesystem::create_directory(second_.path() / kProgram);
  TempDir third;
  writeProgram(third.path(), "third");
  // The trailing slash must not show up as a doubled separator in the path found.
  ScopedVariable path("PATH", first() + ":" + second() + ":" + third.path().string() + "/");
  EXPECT_EQ(foundPath(), test::textPath(third.path() / kProgram));
}

TEST_F(SearchPath, TheCurrentDirectoryIsNeverSearched) {
  writeProgram(current_.path(), "current");
  ScopedCurrentDirectory cwd(current_.path());
  // On POSIX an empty PATH entry traditionally means the current directory, hence "" and "::"
  // beside the spelled-out relative entries.
  for (const char* entries : {"", ".", "::", ".:", "./", "sub", "..:."}) {
    ScopedVariable path("PATH", std::string(entries));
    EXPECT_EQ(foundPath(), u"(none)") << "PATH=" << entries;
  }
  // A relative entry is skipped without ending the search: the absolute one after it still counts.
  ScopedVariable path("PATH", std::string(".:") + second());
  writeProgram(second_.path(), "second");
  EXPECT_EQ(foundPath(), inSecond());
}

TEST_F(SearchPath, NothingIsFoundWithoutASearchPathOrForANameWithADirectory) {
  writeProgram(first_.path(), "first");
  {
    // The inner scope puts PATH back before the next ScopedVariable saves it.
    ScopedVariable path("PATH", std::nullopt);
    EXPECT_EQ(foundPath(), u"(none)");
  }
  ScopedVariable path("PATH", first());
  EXPECT_FALSE(platform::findProgramInSearchPath(u"./pendrok-probe"));
  EXPECT_FALSE(platform::findProgramInSearchPath(u""));
}

TEST_F(SearchPath, RunnerStartsTheProgramThatTheSearchFinds) {
  writeProgram(current_.path(), "current");
  writeProgram(second_.path(), "second");
  ScopedCurrentDirectory cwd(current_.path());
  test::RecordingSinks sinks;
  CommandRunner runner;
  runner.bindOutput(sinks.factory());

  {
    ScopedVariable path("PATH", std::string("."));
    EXPECT_FALSE(runner.run(CommandLine(test::u(kProgram))));
    // An empty list shows that the refused run never got as far as opening an output sink.
    EXPECT_TRUE(sinks.runs().empty());
  }
  ScopedVariable path("PATH", ".:" + second());
  EXPECT_TRUE(runner.run(CommandLine(test::u(kProgram))));
  ASSERT_EQ(sinks.runs().size(), 1u);
  EXPECT_EQ(sinks.runs()[0]->output(), "second");
}

}  // namespace
}  // namespace pendrok
