// The command lines of the tools, for the program in C:\T\ (or /T/), the
// project directory C:\A\x (or /A/x) and the package x.apk. The keystore
// password never appears in them: it travels in the child's environment.
// Every Java tool starts with the virtual machine's options of JavaOptions.h;
// PENDROK_JAVA_OPTIONS is cleared for the exact lines and set where it is tested.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <optional>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"
#include "workspace/CommandRunner.h"
#include "workspace/OperatorEnvironment.h"
#include "workspace/Workspace.h"
#include "workspace/tools/Apksigner.h"
#include "workspace/tools/Apktool.h"
#include "workspace/tools/JavaOptions.h"

namespace pendrok {
namespace {

#ifdef _WIN32
const Text kProgram = u"C:\\T\\";
const Text kProject = u"C:\\A\\x";
const Text kApk = u"C:\\A\\x.apk";
#else
const Text kProgram = u"/T/";
const Text kProject = u"/A/x";
const Text kApk = u"/A/x.apk";
#endif
const Text kPassword = u"brelun";

const Text kKeyPassword = u"key-secret";

CommandLine signing() {
  const SigningKey key{{programPath(kProgram, ProgramFile::KeystoreForCheck),
                        programPath(kProgram, ProgramFile::KeystoreForSigning)},
                       kPassword};
  return Apksigner::sign(kProgram, key, signedOutputPath(kProject, u"x.apk"), buildOutputPath(kProject, u"x.apk"));
}

// The operator's own keystore: a key chosen by alias, with a password of its own.
CommandLine signingWithNamedKey() {
  return Apksigner::sign(kProgram, SigningKey::named(kApk + u".jks", kPassword, u"release key", kKeyPassword),
                         signedOutputPath(kProject, u"x.apk"), buildOutputPath(kProject, u"x.apk"));
}

// Whether the child's environment holds `variable` = `value`.
bool hasVariable(const CommandLine& line, TextView variable, const Text& value) {
  for (const auto& [name, held] : line.extraEnvironment()) {
    if (name == variable && held == value) return true;
  }
  return false;
}

bool passesPasswordInEnvironmentOnly(const CommandLine& line, const Text& password = kPassword) {
  return hasVariable(line, u"PENDROK_KEYSTORE_PASSWORD", kPassword) &&
         line.windowsCommandLine().find(password) == Text::npos;
}

#ifdef _WIN32
TEST(ToolCommandLines, AreTheWindowsLinesWithEveryPathQuoted) {
  test::ScopedVariable noExtraOptions(Text(kJavaOptionsVariable), std::nullopt);
  EXPECT_EQ(Apktool::decode(kProgram, kApk, kProject).windowsCommandLine(),
            u"java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -XX:-UsePerfData -jar \"C:\\T\\apktool.jar\" d "
            u"\"C:\\A\\x.apk\" -o \"C:\\A\\x\" -f");
  EXPECT_EQ(Apktool::build(kProgram, kProject, u"x.apk", true).windowsCommandLine(),
            u"java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -XX:-UsePerfData -jar \"C:\\T\\\\apktool.jar\" b "
            u"\"C:\\A\\x\" -o \"C:\\A\\x\\dist\\x.apk\" --use-aapt1");
  EXPECT_EQ(Apktool::build(kProgram, kProject, u"x.apk", false).windowsCommandLine(),
            u"java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -XX:-UsePerfData -jar \"C:\\T\\\\apktool.jar\" b "
            u"\"C:\\A\\x\" -o \"C:\\A\\x\\dist\\x.apk\"");
  EXPECT_EQ(signing().windowsCommandLine(),
            u"java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -XX:-UsePerfData -jar \"C:\\T\\apksigner.jar\" sign "
            u"--v4-signing-enabled false --ks \"C:\\T\\tavo.keystore\" --ks-pass "
            u"env:PENDROK_KEYSTORE_PASSWORD --key-pass env:PENDROK_KEY_PASSWORD --out \"C:\\A\\x\\dist\\new_x.apk\" \"C:\\A\\x\\dist\\x.apk\"");
}
#else
TEST(ToolCommandLines, PassEveryPathAsOneArgument) {
  test::ScopedVariable noExtraOptions(Text(kJavaOptionsVariable), std::nullopt);
  EXPECT_EQ(Apktool::decode(kProgram, kApk, kProject).argumentVector(),
            (std::vector<Text>{u"-XX:TieredStopAtLevel=1", u"-XX:+UseSerialGC", u"-XX:-UsePerfData", u"-jar",
                               u"/T/apktool.jar", u"d", u"/A/x.apk", u"-o", u"/A/x", u"-f"}));
  EXPECT_EQ(Apktool::build(kProgram, kProject, u"x.apk", false).argumentVector(),
            (std::vector<Text>{u"-XX:TieredStopAtLevel=1", u"-XX:+UseSerialGC", u"-XX:-UsePerfData", u"-jar",
                               u"/T//apktool.jar", u"b", u"/A/x", u"-o", u"/A/x/dist/x.apk"}));
  EXPECT_EQ(signing().argumentVector(),
            (std::vector<Text>{u"-XX:TieredStopAtLevel=1", u"-XX:+UseSerialGC", u"-XX:-UsePerfData", u"-jar",
                               u"/T/apksigner.jar", u"sign", u"--v4-signing-enabled", u"false", u"--ks", u"/T/tavo.keystore",
                               u"--ks-pass", u"env:PENDROK_KEYSTORE_PASSWORD", u"--key-pass",
                               u"env:PENDROK_KEY_PASSWORD", u"--out", u"/A/x/dist/new_x.apk",
                               u"/A/x/dist/x.apk"}));
  EXPECT_EQ(signingWithNamedKey().argumentVector(),
            (std::vector<Text>{u"-XX:TieredStopAtLevel=1", u"-XX:+UseSerialGC", u"-XX:-UsePerfData", u"-jar",
                               u"/T/apksigner.jar", u"sign", u"--v4-signing-enabled", u"false", u"--ks", u"/A/x.apk.jks", u"--ks-key-alias",
                               u"release key", u"--ks-pass", u"env:PENDROK_KEYSTORE_PASSWORD", u"--key-pass",
                               u"env:PENDROK_KEY_PASSWORD", u"--out", u"/A/x/dist/new_x.apk",
                               u"/A/x/dist/x.apk"}));
}
#endif

// The build once more with aapt2, after aapt failed: the same line with
// --use-aapt2 at its end, never --use-aapt1.
TEST(ToolCommandLines, BuildWithAapt2AsksForIt) {
  test::ScopedVariable noExtraOptions(Text(kJavaOptionsVariable), std::nullopt);
  std::vector<Text> expected = Apktool::build(kProgram, kProject, u"x.apk", false).argumentVector();
  expected.push_back(u"--use-aapt2");
  EXPECT_EQ(Apktool::buildWithAapt2(kProgram, kProject, u"x.apk").argumentVector(), expected);
}

// What apktool says when a packer fails: only aapt's failure asks for aapt2.
TEST(ToolCommandLines, AaptsFailureIsToldFromApktoolsOutput) {
  const struct {
    const char* output;
    bool aapt;
  } cases[] = {
      {"W: First type is not attr!\nbrut.androlib.AndrolibException: brut.common.BrutException: could not exec "
       "(exit code = 134): [aapt, p, --min-sdk-version, 21, -F, /tmp/APKTOOL1.tmp]\n",
       true},
      {"brut.common.BrutException: could not exec (exit code = 1): [/tmp/brut_util_Jar_1/prebuilt/linux/aapt_64, p, "
       "-F, x]\n",
       true},
      {"could not exec (exit code = 1): [C:\\Users\\A\\AppData\\Local\\Temp\\aapt.exe, p, -F, x]\r\n", true},
      // aapt2 failed, or something else did.
      {"brut.common.BrutException: could not exec (exit code = 1): [/usr/bin/aapt2, compile, --dir, res]\n", false},
      {"could not exec (exit code = 1): [aapt2_64, link, -o, x]\n", false},
      {"Exception in thread \"main\" org.jf.smali: Error for input 'x.smali': Invalid text\n", false},
      {"I: Building resources...\nI: Building apk file...\n", false},
      // The program's bracket on a later line is not the failed program.
      {"could not exec\n[aapt, p]\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Apktool::aaptFailed(c.output), c.aapt) << c.output;
}

// The arguments of `line` before the first one that is not a VM option.
std::vector<Text> leadingOptions(const CommandLine& line) {
  std::vector<Text> options;
  for (const Text& argument : line.argumentVector()) {
    if (argument == u"-jar" || argument == u"-genkeypair") break;
    options.push_back(argument);
  }
  return options;
}

// The operator's options come after Pendrok's, so that java lets them win.
// Blanks (spaces, tabs, runs of them) separate options; there is no quoting.
TEST(ToolCommandLines, AddTheOperatorsJavaOptionsAfterPendroksOwn) {
  struct Case {
    std::optional<Text> value;
    std::vector<Text> added;
  };
  const Case cases[] = {
      {std::nullopt, {}},
      {u"", {}},
      {u" \t ", {}},
      {u"-Xmx2g", {u"-Xmx2g"}},
      {u"  -Xmx2g\t-XX:TieredStopAtLevel=4   -Dfile.encoding=UTF-8 ",
       {u"-Xmx2g", u"-XX:TieredStopAtLevel=4", u"-Dfile.encoding=UTF-8"}},
  };
  for (const Case& c : cases) {
    // The front end's reading of the environment, handed to every run.
    OperatorEnvironment environment;
    environment.javaOptions = c.value;
    const RunControl control = RunControl::fromSettings(environment);
    EXPECT_EQ(control.javaOptions, c.added);
    const std::vector<Text> own = ownJavaOptions(JavaTool::ApktoolUnpack);
    std::vector<Text> expected = own;
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    auto asRun = [&](const CommandLine& line) { return leadingOptions(withOperatorJavaOptions(line, control.javaOptions)); };
    EXPECT_EQ(asRun(Apktool::decode(kProgram, kApk, kProject)), expected);
    EXPECT_EQ(asRun(Apktool::build(kProgram, kProject, u"x.apk", false)), expected);
    EXPECT_EQ(asRun(signing()), expected);
    EXPECT_EQ(asRun(Apksigner::verify(kProgram, kApk)), expected);
    // The rest of the line stays as it was: -jar, the jar, the tool's arguments.
    const CommandLine decode = Apktool::decode(kProgram, kApk, kProject);
    std::vector<Text> rest = withOperatorJavaOptions(decode, control.javaOptions).argumentVector();
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(expected.size()));
    std::vector<Text> unchanged = decode.argumentVector();
    unchanged.erase(unchanged.begin(), unchanged.begin() + static_cast<std::ptrdiff_t>(own.size()));
    EXPECT_EQ(rest, unchanged);
  }
  // A program that is not java keeps its arguments.
  CommandLine other(u"zipalign");
  other.arg(u"-jar");
  EXPECT_EQ(withOperatorJavaOptions(other, {u"-Xmx2g"}).argumentVector(), std::vector<Text>{u"-jar"});
}

// apksigner hashes every byte of the package: from 8 MiB on, the optimising
// compiler pays for itself; so it does for apktool's build from 4 MiB of
// smali; apktool's unpack keeps the quick one.
TEST(ToolCommandLines, GiveApksignerTheOptimisingCompilerForLargePackages) {
  test::ScopedVariable noExtraOptions(Text(kJavaOptionsVariable), std::nullopt);
  const std::vector<Text> quick{u"-XX:TieredStopAtLevel=1", u"-XX:+UseSerialGC", u"-XX:-UsePerfData"};
  const std::vector<Text> both{u"-XX:+UseSerialGC", u"-XX:-UsePerfData"};
  struct Case {
    JavaTool tool;
    std::uint64_t bytes;
    const std::vector<Text>& expected;
  };
  const Case cases[] = {
      {JavaTool::ApksignerSign, 0, quick},
      {JavaTool::ApksignerSign, kOptimisingCompilerPackageBytes - 1, quick},
      {JavaTool::ApksignerSign, kOptimisingCompilerPackageBytes, both},
      {JavaTool::ApksignerVerify, 400'000'000, both},
      {JavaTool::ApktoolUnpack, 400'000'000, quick},
      {JavaTool::ApktoolBuild, kOptimisingCompilerCodeBytes - 1, quick},
      {JavaTool::ApktoolBuild, kOptimisingCompilerCodeBytes, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tool));
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ownJavaOptions(c.tool, c.bytes), c.expected);
  }

  // The size is the package's own, read when the command is made.
  test::TempDir directory;
  const std::filesystem::path large = directory.path() / "large.apk";
  std::filesystem::create_directories(directory.path());
  { std::ofstream(large, std::ios::binary).put('x'); }
  std::filesystem::resize_file(large, kOptimisingCompilerPackageBytes);
  EXPECT_EQ(leadingOptions(Apksigner::verify(kProgram, test::textPath(large))), both);
  EXPECT_EQ(leadingOptions(Apksigner::verify(kProgram, test::textPath(directory.path() / "missing.apk"))), quick);

  // The smali that apktool's build assembles: every file below smali and
  // smali_* (one of them a level down), and nothing elsewhere.
  const std::filesystem::path project = directory.path() / "project";
  std::filesystem::create_directories(project / "smali" / "com" / "game");
  std::filesystem::create_directories(project / "smali_classes2");
  std::filesystem::create_directories(project / "assets");
  test::writeRaw(project / "smali" / "com" / "game" / "Main.smali", std::string(1000, 'a'));
  test::writeRaw(project / "smali_classes2" / "Other.smali", std::string(24, 'b'));
  test::writeRaw(project / "assets" / "bundle.dat", std::string(5000, 'c'));
  test::writeRaw(project / "smali.txt", "not a folder");
  EXPECT_EQ(Apktool::smaliBytes(test::textPath(project)), 1024u);
  EXPECT_EQ(leadingOptions(Apktool::build(kProgram, kProject, u"x.apk", false, kOptimisingCompilerCodeBytes)), both);
}

TEST(ToolCommandLines, CarryTheKeystorePasswordsOnlyInTheChildsEnvironment) {
  EXPECT_TRUE(passesPasswordInEnvironmentOnly(signing()));
  // Without a password of its own the key is opened with the store's.
  EXPECT_TRUE(hasVariable(signing(), u"PENDROK_KEY_PASSWORD", kPassword));
  EXPECT_TRUE(passesPasswordInEnvironmentOnly(signingWithNamedKey(), kKeyPassword));
  EXPECT_TRUE(hasVariable(signingWithNamedKey(), u"PENDROK_KEY_PASSWORD", kKeyPassword));
}

}  // namespace
}  // namespace pendrok
