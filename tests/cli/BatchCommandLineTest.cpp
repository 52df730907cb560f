// The batch's command line: options anywhere after the command, their values
// checked; which variants a batch (or a shard of it) makes; the summary table.
#include <gtest/gtest.h>

#include <sstream>

#include "road/batch/BatchPlan.h"
#include "app/cli/BatchProgress.h"
#include "app/cli/BatchSummary.h"
#include "app/cli/CommandLineArguments.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli {
namespace {

using test::u;

// Takes the arguments from the command on, without a program name, and turns the UTF-8 literals
// into Text, so that the cases below can be written as plain string lists.
ParsedArguments parse(const std::vector<std::string>& arguments) {
  std::vector<Text> texts;
  for (const std::string& argument : arguments) texts.push_back(u(argument));
  return parseArguments(texts);
}

// The way back from Text, so that file names compare with plain literals and a mismatch prints
// readably.
std::vector<std::string> utf8s(const std::vector<Text>& texts) {
  std::vector<std::string> result;
  for (const Text& text : texts) result.push_back(test::utf8(text));
  return result;
}

TEST(BatchArguments, TakeOptionsAnywhereAfterTheCommand) {
  // The orders differ in where the options stand and in their form, "--jobs 2" or "--jobs=2". What
  // is left after taking the options out keeps its order: package, output directory, then the
  // change files.
  const std::vector<std::vector<std::string>> orders = {
      {"batch", "c.apk", "out", "a.ini", "b.ini", "--jobs", "2", "--keystore", "k.jks", "--key-alias", "rel"},
      {"batch", "--jobs=2", "c.apk", "--keystore", "k.jks", "out", "a.ini", "--key-alias=rel", "b.ini"},
      {"batch", "--key-alias", "rel", "--keystore=k.jks", "--jobs", "2", "c.apk", "out", "a.ini", "b.ini"},
  };
  for (const auto& arguments : orders) {
    const ParsedArguments parsed = parse(arguments);
    // ASSERT stops here on a refused line, before the checks below follow run.command; the
    // parser's text then tells why.
    ASSERT_EQ(parsed.outcome, ParsedArguments::Outcome::Run) << parsed.text;
    const Invocation& run = parsed.invocation;
    EXPECT_EQ(run.command->command, Command::Batch);
    EXPECT_EQ(run.apk, u"c.apk");
    EXPECT_EQ(run.outputDirectory, u"out");
    EXPECT_EQ(utf8s(run.variantFiles), (std::vector<std::string>{"a.ini", "b.ini"}));
    EXPECT_EQ(run.jobs, 2);
    EXPECT_EQ(run.keystore, u"k.jks");
    EXPECT_EQ(run.keyAlias, u"rel");
    // Without --shard the batch is shard 0 of 1, which is the whole list.
    EXPECT_EQ(run.shard, (Shard{0, 1}));
  }
}

TEST(BatchArguments, GiveTheKeyToSignAndRebrandToo) {
  const ParsedArguments sign = parse({"sign", "--keystore", "/keys/release.p12", "c.apk"});
  ASSERT_EQ(sign.outcome, ParsedArguments::Outcome::Run) << sign.text;
  EXPECT_EQ(sign.invocation.keystore, u"/keys/release.p12");
  // Leaving out --key-alias is no error; the alias is then empty.
  EXPECT_EQ(sign.invocation.keyAlias, u"");
  const ParsedArguments rebrand = parse({"rebrand", "c.apk", "x.ini", "--keystore", "k", "--key-alias", "a"});
  ASSERT_EQ(rebrand.outcome, ParsedArguments::Outcome::Run) << rebrand.text;
  EXPECT_EQ(rebrand.invocation.changeFile, u"x.ini");
  EXPECT_EQ(rebrand.invocation.keystore, u"k");
  EXPECT_EQ(rebrand.invocation.keyAlias, u"a");
  const ParsedArguments shard = parse({"batch", "c.apk", "out", "a.ini", "--shard", "2/3"});
  ASSERT_EQ(shard.outcome, ParsedArguments::Outcome::Run) << shard.text;
  // Shards count from 0, so 2/3 is the last of three and the highest K that N = 3 allows.
  EXPECT_EQ(shard.invocation.shard, (Shard{2, 3}));
}

TEST(BatchArguments, RefuseWhatCannotBeMeant) {
  // Each line has one flaw in an otherwise valid command, so a refusal can only come from that
  // flaw. "2x" must not pass as 2: the whole value has to be a number.
  const std::vector<std::vector<std::string>> wrong = {
      {"batch", "c.apk", "out"},                                   // no change file
      {"batch", "c.apk", "out", "a.ini", "--jobs", "0"},
      {"batch", "c.apk", "out", "a.ini", "--jobs", "two"},
      {"batch", "c.apk", "out", "a.ini", "--jobs", "2x"},
      {"batch", "c.apk", "out", "a.ini", "--jobs"},                // no value
      {"batch", "c.apk", "out", "a.ini", "--shard", "2/2"},       // K must be below N
      {"batch", "c.apk", "out", "a.ini", "--shard", "1/0"},
      {"batch", "c.apk", "out", "a.ini", "--shard", "-1/2"},
      {"batch", "c.apk", "out", "a.ini", "--shard", "1"},
      {"batch", "c.apk", "out", "a.ini", "--keystore="},           // an empty file name
      {"batch", "client", "out", "a.ini"},                         // no .apk
      {"rebrand", "c.apk", "x.ini", "--jobs", "2"},                // batch options only on batch
      {"unpack", "c.apk", "--keystore", "k"},                      // unpack signs nothing
      {"show", "c.apk", "--key-alias", "a"},
  };
  for (const auto& arguments : wrong) {
    std::string line;
    for (const std::string& argument : arguments) line += argument + " ";
    EXPECT_EQ(parse(arguments).outcome, ParsedArguments::Outcome::UsageError) << line;
  }
}

TEST(BatchPlan, NamesVariantsAfterTheirFilesSortedByName) {
  std::string error;
  // A variant's name is the file name without its directory and without .ini in upper or lower
  // case; "gamma" has no extension and stays whole. Sorting goes by this name, not by the path:
  // "/x/北区.ini" is given first and comes last.
  const auto variants = planVariants({u"/x/北区.ini", u"b/beta.INI", u"alpha.ini", u"/y/gamma"}, Shard{}, &error);
  ASSERT_TRUE(variants) << error;
  std::vector<std::string> names, files;
  for (const Variant& variant : *variants) {
    names.push_back(test::utf8(variant.name));
    files.push_back(test::utf8(variant.changeFile));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "gamma", "北区"}));
  // The path stays as given, directory and extension included, and moves along with its name.
  EXPECT_EQ(files, (std::vector<std::string>{"alpha.ini", "b/beta.INI", "/y/gamma", "/x/北区.ini"}));
}

TEST(BatchPlan, ShardsSplitTheSortedListWithoutOverlapOrGap) {
  // Given in another order on each machine: the split is the same.
  const std::vector<Text> files = {u"v4.ini", u"v1.ini", u"v6.ini", u"v0.ini", u"v3.ini", u"v5.ini", u"v2.ini"};
  // The file at position i of the sorted list belongs to shard i mod 3: positions 0, 3 and 6 give
  // v0, v3 and v6. Seven files do not divide evenly, so shard 0 gets three and the others two.
  const std::vector<std::vector<std::string>> expected = {{"v0", "v3", "v6"}, {"v1", "v4"}, {"v2", "v5"}};
  for (int k = 0; k < 3; ++k) {
    std::string error;
    std::vector<Text> reordered(files.rbegin(), files.rend());
    for (const auto& given : {files, reordered}) {
      const auto variants = planVariants(given, Shard{k, 3}, &error);
      ASSERT_TRUE(variants) << error;
      std::vector<std::string> names;
      for (const Variant& variant : *variants) names.push_back(test::utf8(variant.name));
      EXPECT_EQ(names, expected[k]) << "shard " << k << "/3";
    }
  }
}

TEST(BatchPlan, RefusesTwoFilesThatMakeOneVariant) {
  // Three ways to one variant name: the same file name in two directories, names that differ only
  // in case, and a name with and without .ini.
  for (const std::vector<Text>& files : {std::vector<Text>{u"a/north.ini", u"b/north.ini"},
                                         std::vector<Text>{u"North.ini", u"north.ini"},
                                         std::vector<Text>{u"north.ini", u"north"}}) {
    std::string error;
    EXPECT_FALSE(planVariants(files, Shard{}, &error)) << test::utf8(files[0]);
    EXPECT_FALSE(error.empty());
  }
}

TEST(BatchSummary, AlignsItsColumnsAlsoForWideNames) {
  std::vector<VariantResult> results(2);
  results[0] = {"北区", true, "", 12.34, "out/北区.apk", "out/logs/北区.log", ""};
  results[1] = {"south-east", false, "build", 3.0, "", "out/logs/south-east.log", "out/work/variants/south-east"};
  // A column is as wide as its widest cell plus two blanks. 北区 fills 4 terminal columns, so 8
  // blanks follow it to reach column 12, where south-east with its 10 also ends up. Seconds are
  // cut to one decimal, and a failed variant shows its log in place of a package.
  EXPECT_EQ(summaryTable(results),
            "variant     result          seconds  package or log\n"
            "北区        ok              12.3     out/北区.apk\n"
            "south-east  FAILED (build)  3.0      out/logs/south-east.log, tree kept: out/work/variants/south-east\n");
  // Two columns for each Chinese character and one for the letter: 2 + 2 + 1 = 5, not the 7 bytes
  // of the UTF-8 text.
  EXPECT_EQ(displayWidth("北区a"), 5u);
}

TEST(BatchSummary, TellsCancelledVariantsFromFailedOnes) {
  // The last two flags say whether the variant was cancelled and whether it had started. South
  // failed by itself, so it stays FAILED although its neighbours were cancelled.
  std::vector<VariantResult> results(3);
  results[0] = {"north", false, "build", 4.0, "", "out/logs/north.log", "out/work/variants/north", true, true};
  results[1] = {"south", false, "sign", 2.0, "", "out/logs/south.log", "", false, true};
  results[2] = {"west", false, "", 0.0, "", "out/logs/west.log", "", true, false};
  // West never started, so its row shows "-" even though its result names a log path.
  EXPECT_EQ(summaryTable(results),
            "variant  result                   seconds  package or log\n"
            "north    CANCELLED (build)        4.0      out/logs/north.log, tree kept: out/work/variants/north\n"
            "south    FAILED (sign)            2.0      out/logs/south.log\n"
            "west     CANCELLED (not started)  0.0      -\n");
}

TEST(BatchProgress, CountsDoneRunningAndFailedAndDrawsNothingOffATerminal) {
  std::ostringstream err;
  {
    // The false says that the stream is no terminal. The inner block ends the object's life before
    // the stream is checked, so output from its destructor would be noticed too.
    BatchProgress progress(err, 3, false);
    // Until variantsBegin() is called the line speaks of the unpacking and gives no counts.
    EXPECT_TRUE(progress.line().starts_with("batch: unpacking the client, ")) << progress.line();
    progress.variantsBegin();
    progress.started();
    progress.started();
    progress.finished(true);
    progress.started();
    progress.finished(false);
    // Done counts failed variants as well: two of the three started have finished, one of them
    // badly, which leaves 3 - 2 = 1 running. The elapsed time after the counts varies, so only the
    // start and the end of the line are compared.
    EXPECT_TRUE(progress.line().starts_with("batch: 2/3 done, 1 running, 1 failed, ")) << progress.line();
    EXPECT_TRUE(progress.line().ends_with(" s")) << progress.line();
  }
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace pendrok::cli
