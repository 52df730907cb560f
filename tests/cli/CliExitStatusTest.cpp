// The exit statuses of pendrok-cli: 0 when every step succeeded, 1 when a
// step reported a failure, 2 for a wrong command line; and its help.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "tests/cli/CliProgram.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

// ---- failures -------------------------------------------------------------

// A work directory with a package name whose project may or may not exist.
struct Work {
  // Declared first because members are initialised in declaration order and the two paths below
  // are built from it. Nothing else is created here: each case writes the package or the project
  // it needs, and what it leaves out is what the command trips over.
  test::TempDir directory;
  fs::path apk = directory.path() / pathOf("客户 端.apk");
  // The project folder is the package's path without its ending. Both names hold a space and
  // non-ASCII characters, so each command that gets them must carry such a path through to the
  // tools it starts.
  fs::path project = directory.path() / pathOf("客户 端");
  fs::path file(const std::string& name) const { return directory.path() / pathOf(name); }
};

struct FailureCase {
  const char* name;
  // Called in the test body, not when the cases are registered, so it may write files into the
  // Work of the running test.
  std::function<std::vector<std::string>(const Work&)> setUp;  // gives the arguments
  const char* output;  // a part of standard output or standard error that names the failure
  // Empty for most cases. Three set PATH to a folder that does not exist, so that java or keytool
  // cannot be found.
  Environment environment = {};
};

// Test names show the case by its name.
void PrintTo(const FailureCase& testCase, std::ostream* out) { *out << testCase.name; }

// The cases below run as the suite Steps/CliFailure, while the plain TESTs named CliFailure form a
// suite of their own. A filter of CliFailure.* therefore selects only the latter.
class CliFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CliFailure, EndsWithStatusOneAndSaysWhatFailed) {
  Work work;
  CliProgram program;
  // The arguments are evaluated before the call, so the files setUp writes are in place when the
  // program starts.
  const CliRun run = program.run(GetParam().setUp(work), GetParam().environment);
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  // Both streams are searched as one text, since a case does not say on which of them its failure
  // is reported.
  EXPECT_NE((run.out + run.err).find(GetParam().output), std::string::npos) << run.out << run.err;
}

std::vector<std::string> withoutProject(const Work& work, const std::string& command) {
  return {command, utf8Path(work.apk)};
}

// An empty folder is enough to get past "no unpacked project at": sign and build, which stop there
// without it, go on to the later failures expected below.
std::vector<std::string> withEmptyProject(const Work& work, std::vector<std::string> arguments) {
  fs::create_directories(work.project);
  return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CliFailure,
    testing::Values(
        // Without a project, show reads the package itself, which is not there either.
        FailureCase{"ShowWithoutProjectOrPackage", [](const Work& w) { return withoutProject(w, "show"); },
                    "cannot read"},
        FailureCase{"BuildWithoutProject", [](const Work& w) { return withoutProject(w, "build"); },
                    "no unpacked project at"},
        FailureCase{"SignWithoutProject", [](const Work& w) { return withoutProject(w, "sign"); },
                    "no unpacked project at"},
        FailureCase{"ApplyWithoutProject",
                    [](const Work& w) {
                      test::writeRaw(w.file("c.ini"), "[rebrand]\nport=1\n");
                      return std::vector<std::string>{"apply", utf8Path(w.apk), utf8Path(w.file("c.ini"))};
                    },
                    "no unpacked project at"},
        FailureCase{"ChangeFileWithUnknownKey",
                    [](const Work& w) {
                      test::writeRaw(w.file("c.ini"), "[rebrand]\nport=1\nserver=a\n");
                      return withEmptyProject(w, {"apply", utf8Path(w.apk), utf8Path(w.file("c.ini"))});
                    },
                    "unknown key in [rebrand]: server"},
        FailureCase{"ChangeFileWithAPortThatIsNoNumber",
                    [](const Work& w) {
                      test::writeRaw(w.file("c.ini"), "[rebrand]\nport = abc\n");
                      return withEmptyProject(w, {"apply", utf8Path(w.apk), utf8Path(w.file("c.ini"))});
                    },
                    "c.ini: port in [rebrand] must be a number from 1 to 65535: abc"},
        FailureCase{"IconThatCannotBeCopied",
                    [](const Work& w) {
                      test::writeRaw(w.file("c.ini"), "[rebrand]\nicon = missing.png\n");
                      return withEmptyProject(w, {"apply", utf8Path(w.apk), utf8Path(w.file("c.ini"))});
                    },
                    "修改图标失败，请检查文件是否存在"},
        FailureCase{"SignWithoutBuild",
                    [](const Work& w) { return withEmptyProject(w, {"sign", utf8Path(w.apk)}); },
                    "错误: apk不存在，无法签名"},
        FailureCase{"BuildOfAnEmptyProject",
                    [](const Work& w) { return withEmptyProject(w, {"build", utf8Path(w.apk)}); },
                    "apktool.yml"},
        FailureCase{"BuildWithoutJava",
                    [](const Work& w) { return withEmptyProject(w, {"build", utf8Path(w.apk)}); },
                    "无法启动apktool：找不到程序java（不在搜索路径中）", {{"PATH", "/nonexistent"}}},
        FailureCase{"UnpackWithoutJava",
                    [](const Work& w) {
                      fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, w.apk);
                      return std::vector<std::string>{"unpack", utf8Path(w.apk)};
                    },
                    "无法启动apktool：找不到程序java（不在搜索路径中）", {{"PATH", "/nonexistent"}}},
        // The keystore is made in the process: without keytool (or any
        // tool) the signing gets past it to its own failure.
        FailureCase{"SignWithoutKeytool",
                    [](const Work& w) { return withEmptyProject(w, {"sign", utf8Path(w.apk)}); },
                    "错误: apk不存在，无法签名", {{"PATH", "/nonexistent"}}},
        FailureCase{"UnpackOfAPackageThatIsNone",
                    [](const Work& w) {
                      test::writeRaw(w.apk, "not a zip file");
                      return std::vector<std::string>{"unpack", utf8Path(w.apk)};
                    },
                    "客户 端.apk：安装包不是 zip 文件（找不到中央目录结尾记录）"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(CliFailure, AFailedUnpackSaysSoAndKeepsTheEarlierProjectAsItWas) {
  Work work;
  CliProgram program;
  fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, work.apk);
  const CliRun first = program.run({"unpack", utf8Path(work.apk)});
  ASSERT_EQ(first.exitStatus, 0) << first.out << first.err;
  // A file apktool would not produce: if the failed attempt replaced the project, even with equal
  // content, this file would be gone.
  test::writeRaw(work.project / "assets" / "edited-by-hand.txt", "kept");
  // Every file of the project with its content.
  auto tree = [&work] {
    // Keyed by path, so a file added, removed or changed makes the maps differ. Empty folders are
    // not compared.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(work.project)) {
      if (entry.is_regular_file()) files[utf8Path(entry.path())] = test::readRaw(entry.path());
    }
    return files;
  };
  const auto before = tree();

  // The package is damaged since: apktool fails on it.
  test::writeRaw(work.apk, "not a zip file");
  const CliRun failed = program.run({"unpack", utf8Path(work.apk)});
  EXPECT_EQ(failed.exitStatus, 1) << failed.out << failed.err;
  EXPECT_NE(failed.out.find("反编译失败"), std::string::npos) << failed.out;
  EXPECT_EQ(failed.out.find("完成"), std::string::npos) << failed.out;
  EXPECT_EQ(failed.out.find("存放路径"), std::string::npos) << failed.out;
  // Compared inside EXPECT_TRUE so that a failure does not print the content of every file in the
  // project.
  EXPECT_TRUE(tree() == before) << "the earlier project changed";
  // Nothing of the attempt is left beside the project.
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(work.directory.path())) beside.push_back(utf8Path(entry.path().filename()));
  // Directory iteration has no fixed order. Sorted, the project comes before the package because
  // its name is a prefix of the package's.
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"客户 端", "客户 端.apk"}));
}

TEST(CliFailure, AKeyPasswordDoesNotApplyToTheKeystorePendrokMakes) {
  Work work;
  CliProgram program;
  // Signing looks for the built package here, under the project's dist, so a copied fixture takes
  // the place of unpack and build.
  const fs::path build = work.project / "dist" / pathOf("客户 端.apk");
  fs::create_directories(build.parent_path());
  // Both values contain "secret", so the one search below finds either of them if it is printed.
  const Environment passwords{{"PENDROK_KEYSTORE_PASSWORD", "store-secret-Q2"}, {"PENDROK_KEY_PASSWORD", "key-secret-Z7"}};
  // The program object outlives both rounds, so the second finds the keystore the first one made.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the keystore is made" : "the keystore made before");
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, build, fs::copy_options::overwrite_existing);
    const CliRun sign = program.run({"sign", utf8Path(work.apk)}, passwords);
    ASSERT_EQ(sign.exitStatus, 0) << sign.out << sign.err;
    EXPECT_NE(sign.out.find("PENDROK_KEY_PASSWORD 不适用于本机签名文件"), std::string::npos) << sign.out;
    EXPECT_EQ(sign.out.find("secret"), std::string::npos) << sign.out;
    EXPECT_TRUE(fs::exists(work.project / "dist" / pathOf("new_客户 端.apk")));
  }
}

TEST(CliFailure, AWrongKeystorePasswordFailsTheSigningAndKeepsBothPackages) {
  Work work;
  CliProgram program;
  const fs::path build = work.project / "dist" / pathOf("客户 端.apk");
  const fs::path signedApk = work.project / "dist" / pathOf("new_客户 端.apk");
  fs::create_directories(build.parent_path());
  fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, build);
  const CliRun first = program.run({"sign", utf8Path(work.apk)}, {{"PENDROK_KEYSTORE_PASSWORD", "first-secret"}});
  ASSERT_EQ(first.exitStatus, 0) << first.out << first.err;
  // Without a keystore from the first signing, the second could make one with its own password and
  // succeed.
  ASSERT_TRUE(fs::exists(program.keystore()));
  const std::string signedBefore = test::readRaw(signedApk);

  // Without overwrite_existing this copy throws if the target exists, so it relies on the
  // successful signing having removed the unsigned build.
  fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, build);
  const CliRun wrong = program.run({"sign", utf8Path(work.apk)}, {{"PENDROK_KEYSTORE_PASSWORD", "other-secret"}});
  EXPECT_EQ(wrong.exitStatus, 1) << wrong.out << wrong.err;
  EXPECT_NE(wrong.out.find("签名失败，未签名的apk已保留"), std::string::npos) << wrong.out;
  EXPECT_TRUE(fs::exists(build));
  EXPECT_EQ(test::readRaw(signedApk), signedBefore);
}

// ---- usage ----------------------------------------------------------------

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  // The command whose usage alone follows the error; empty: none was named,
  // and every command's usage follows.
  std::string command;
};

void PrintTo(const UsageCase& testCase, std::ostream* out) { *out << testCase.name; }

class CliUsage : public testing::TestWithParam<UsageCase> {};

const std::vector<std::string> kCommands = {"unpack", "show", "apply", "build", "sign", "rebrand", "batch", "check"};

TEST_P(CliUsage, IsRefusedWithStatusTwoAndTheUsageOnStandardError) {
  CliProgram program;
  const CliRun run = program.run(GetParam().arguments);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("pendrok-cli: ")) << run.err;
  const std::string& command = GetParam().command;
  for (const std::string& other : kCommands) {
    const bool shown = run.err.find("pendrok-cli " + other + " ") != std::string::npos;
    EXPECT_EQ(shown, command.empty() || other == command) << other << "\n" << run.err;
  }
  if (command.empty()) {
    EXPECT_NE(run.err.find("usage: pendrok-cli unpack APK\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("       pendrok-cli --version\n"), std::string::npos) << run.err;
  } else {
    EXPECT_NE(run.err.find("\n\nusage: pendrok-cli " + command + " "), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n       pendrok-cli " + command + " --help\n")) << run.err;
  }
  EXPECT_FALSE(fs::exists(program.keystore()));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, CliUsage,
    testing::Values(UsageCase{"NoCommand", {}, ""},
                    UsageCase{"UnknownCommand", {"repack", "a.apk"}, ""},
                    UsageCase{"MissingPackage", {"show"}, "show"},
                    UsageCase{"MissingChangeFile", {"rebrand", "a.apk"}, "rebrand"},
                    UsageCase{"ApplyWithoutChangeFile", {"apply", "a.apk"}, "apply"},
                    UsageCase{"ExtraArgument", {"build", "a.apk", "b.apk"}, "build"},
                    UsageCase{"PackageWithoutAName", {"unpack", "/tmp/.apk"}, "unpack"},
                    UsageCase{"JsonOnACommandWithoutIt", {"unpack", "a.apk", "--json"}, "unpack"},
                    UsageCase{"UnknownOption", {"show", "a.apk", "--verbose"}, "show"},
                    UsageCase{"PackageThatIsNoApk", {"unpack", "/tmp/client"}, "unpack"},
                    UsageCase{"OptionWithoutItsValue", {"sign", "a.apk", "--keystore"}, "sign"},
                    UsageCase{"WrongJobs", {"batch", "a.apk", "out", "v.ini", "--jobs", "0"}, "batch"},
                    UsageCase{"CheckOfOnePackage", {"check", "a.apk"}, "check"},
                    UsageCase{"VersionAfterACommand", {"show", "a.apk", "--version"}, "show"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// ---- help -----------------------------------------------------------------

TEST(CliHelp, ListsEveryCommandOnStandardOutput) {
  CliProgram program;
  for (const char* option : {"--help", "-h"}) {
    const CliRun run = program.run({option});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    // The line break at the end of most of these also checks that nothing follows on that line.
    for (const char* line : {"pendrok-cli unpack APK\n", "pendrok-cli show APK [--json]\n",
                             "pendrok-cli apply APK CHANGES.ini\n", "pendrok-cli build APK\n",
                             "pendrok-cli sign APK [KEY]\n", "pendrok-cli rebrand APK CHANGES.ini [KEY]\n",
                             "pendrok-cli batch CLIENT.apk OUTDIR VARIANT.ini... [--jobs N] [--shard K/N] [KEY]\n",
                             "KEY is --keystore PATH [--key-alias ALIAS]"}) {
      EXPECT_NE(run.out.find(line), std::string::npos) << line;
    }
  }
}

TEST(CliHelp, OfEachCommandShowsItsUsageWithoutRunningIt) {
  CliProgram program;
  // Commands whose usage starts with APK. batch and check name their packages differently, so the
  // prefix tested below would not fit them.
  for (const std::string command : {"unpack", "show", "apply", "build", "sign", "rebrand"}) {
    const CliRun run = program.run({command, "--help"});
    EXPECT_EQ(run.exitStatus, 0) << command;
    EXPECT_EQ(run.err, "") << command;
    EXPECT_TRUE(run.out.starts_with("usage: pendrok-cli " + command + " APK")) << run.out;
  }
  // Help wins over the missing change file: without --help, rebrand with a package alone is a
  // usage error and prints nothing on standard output.
  const CliRun rebrand = program.run({"rebrand", "client.apk", "--help"});
  EXPECT_NE(rebrand.out.find("loginVideo"), std::string::npos) << rebrand.out;
}

TEST(CliHelp, EveryHelpNamesEveryExitStatus) {
  CliProgram program;
  std::vector<std::vector<std::string>> helps = {{"--help"}};
  for (const std::string& command : kCommands) helps.push_back({command, "--help"});
  for (const std::vector<std::string>& arguments : helps) {
    const CliRun run = program.run(arguments);
    EXPECT_EQ(run.exitStatus, 0) << arguments.front();
    for (const char* status : {"0 every step succeeded", "1 a step failed", "2 wrong usage", "130\ninterrupted"}) {
      EXPECT_NE(run.out.find(status), std::string::npos) << arguments.front() << ": " << status << "\n" << run.out;
    }
  }
}

// What a help says of a command must be what the command does.
struct HelpClaim {
  const char* command;
  std::vector<std::string> says;
  std::vector<std::string> neverSays;
};

TEST(CliHelp, SaysWhatEachCommandDoes) {
  const HelpClaim claims[] = {
      // check verifies in the process; apksigner is never run by it.
      {"check", {"signature verifies (Pendrok's own verifier, in this process: no java and no\napksigner)"},
       {"(apksigner)", "<project>/dist/"}},
      // A batch's packages go to its output folder, never to a project's dist/.
      {"batch", {"OUTDIR/<variant>.apk", "puts the signed\npackages into OUTDIR/"}, {"<project>/dist/"}},
      {"rebrand", {"the packages go to <project>/dist/", "--verify-with-apksigner also checks"}, {}},
      // show reads a package never unpacked, and says what needs java.
      {"show", {"reads the package itself", "APK.settings/", "\"(needs Java)\"", "\"needsJava\"", ".xapk"}, {}},
  };
  CliProgram program;
  for (const HelpClaim& claim : claims) {
    const CliRun run = program.run({claim.command, "--help"});
    EXPECT_EQ(run.exitStatus, 0) << claim.command;
    for (const std::string& text : claim.says) EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    for (const std::string& text : claim.neverSays) {
      EXPECT_EQ(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    }
  }
}

TEST(CliVersion, IsTheProjectsVersionAlone) {
  CliProgram program;
  const CliRun run = program.run({"--version"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, std::string("pendrok-cli ") + PENDROK_PROJECT_VERSION + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists(program.keystore()));
  // The general help names it.
  EXPECT_NE(program.run({"--help"}).out.find("pendrok-cli --version"), std::string::npos);
}

}  // namespace
}  // namespace pendrok::cli_test
