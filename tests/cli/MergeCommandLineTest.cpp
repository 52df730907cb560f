// --merge on the command line: rebrand and batch take it with a split set in
// the package's place (a container by its extension, a folder as it is);
// without a set, or on another command, it is wrong usage.
#include <gtest/gtest.h>

#include "app/cli/CommandLineArguments.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli {
namespace {

using test::u;

ParsedArguments parse(const std::vector<std::string>& arguments) {
  std::vector<Text> texts;
  for (const std::string& argument : arguments) texts.push_back(u(argument));
  return parseArguments(texts);
}

TEST(MergeArguments, RebrandAndBatchTakeASetWithMerge) {
  test::TempDir folder;
  const std::string directory = test::utf8(folder.text());
  const std::vector<std::vector<std::string>> runs = {
      {"rebrand", "client.xapk", "c.ini", "--merge"},
      {"rebrand", "--merge", "client.APKS", "c.ini"},
      {"rebrand", "client.apkm", "--merge", "c.ini", "--keystore", "k.jks"},
      {"rebrand", directory, "c.ini", "--merge"},
      {"batch", "client.xapk", "out", "a.ini", "b.ini", "--merge", "--jobs", "2"},
      {"batch", "--merge", directory, "out", "a.ini"},
  };
  for (const auto& arguments : runs) {
    const ParsedArguments parsed = parse(arguments);
    ASSERT_EQ(parsed.outcome, ParsedArguments::Outcome::Run) << arguments[1] << ": " << parsed.text;
    EXPECT_TRUE(parsed.invocation.merge);
  }
  EXPECT_EQ(parse({"rebrand", "client.xapk", "c.ini", "--merge"}).invocation.apk, u"client.xapk");
  EXPECT_FALSE(parse({"rebrand", "client.apk", "c.ini"}).invocation.merge);
}

TEST(MergeArguments, AreWrongWithoutASetOrOnAnotherCommand) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
      {{"rebrand", "client.apk", "c.ini", "--merge"}, "--merge takes a split set"},
      {{"batch", "client.zip", "out", "a.ini", "--merge"}, "--merge takes a split set"},
      {{"show", "client.xapk", "--merge"}, "show has no option --merge"},
      {{"check", "new.apk", "client.apk", "--merge"}, "check has no option --merge"},
      {{"sign", "client.apk", "--merge"}, "sign has no option --merge"},
  };
  for (const auto& [arguments, message] : wrong) {
    const ParsedArguments parsed = parse(arguments);
    EXPECT_EQ(parsed.outcome, ParsedArguments::Outcome::UsageError) << arguments[0];
    EXPECT_NE(parsed.text.find(message), std::string::npos) << parsed.text;
  }
}

}  // namespace
}  // namespace pendrok::cli
