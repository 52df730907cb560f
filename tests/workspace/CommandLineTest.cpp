/*
 * Builds command lines with the chained calls of CommandLine and compares the two forms they are
 * rendered to. The Windows form is one string that starts with the program and puts double quotes
 * round quoted arguments; the argument vector leaves out the program and the quotes. toProcessSpec
 * has to hand on both forms unchanged, together with the extra environment.
 */
#include "workspace/CommandLine.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace pendrok {
namespace {

CommandLine unpackLine() {
  return CommandLine(u"java")
      .arg(u"-jar")
      .quotedArg(u"C:\\T\\apktool.jar")
      .arg(u"d")
      .quotedArg(u"C:\\A\\x.apk")
      .arg(u"-o")
      .quotedArg(u"C:\\A\\x")
      .arg(u"-f");
}

TEST(CommandLine, WindowsLineJoinsWithBlanksAndQuotesPaths) {
  EXPECT_EQ(unpackLine().windowsCommandLine(),
            u"java -jar \"C:\\T\\apktool.jar\" d \"C:\\A\\x.apk\" -o \"C:\\A\\x\" -f");
}

TEST(CommandLine, EmptyQuotedArgumentStaysAsTwoQuotes) {
  // Without the two quotes the empty argument would vanish from the joined line and -f would move
  // into its place.
  CommandLine line = CommandLine(u"java").arg(u"d").quotedArg(u"").arg(u"-f");
  EXPECT_EQ(line.windowsCommandLine(), u"java d \"\" -f");
  EXPECT_EQ(line.argumentVector(), (std::vector<Text>{u"d", u"", u"-f"}));
}

TEST(CommandLine, ArgumentVectorKeepsEachArgumentWholeAndUnquoted) {
  CommandLine line = CommandLine(u"java").arg(u"-jar").quotedArg(u"/opt/my tools/apktool.jar");
  EXPECT_EQ(line.argumentVector(), (std::vector<Text>{u"-jar", u"/opt/my tools/apktool.jar"}));
}

TEST(CommandLine, ProcessSpecCarriesEveryPart) {
  CommandLine line = unpackLine().environment(u"PENDROK_SECRET", u"s3cret");
  platform::ProcessSpec request = line.toProcessSpec();
  EXPECT_EQ(request.program, u"java");
  EXPECT_EQ(request.arguments, line.argumentVector());
  EXPECT_EQ(request.windowsCommandLine, line.windowsCommandLine());
  ASSERT_EQ(request.extraEnvironment.size(), 1u);
  EXPECT_EQ(request.extraEnvironment[0].first, u"PENDROK_SECRET");
  EXPECT_EQ(request.extraEnvironment[0].second, u"s3cret");
  // The value travels in the environment alone, since other processes can often read a command
  // line.
  EXPECT_EQ(request.windowsCommandLine.find(u"s3cret"), Text::npos);
}

TEST(CommandLine, EmptyOnlyWithoutAProgram) {
  EXPECT_TRUE(CommandLine().empty());
  EXPECT_TRUE(CommandLine(u"").arg(u"x").empty());
  EXPECT_FALSE(CommandLine(u"java").empty());
}

}  // namespace
}  // namespace pendrok
