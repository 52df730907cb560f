// The command lines of the tools, for the program in C:\T\ (or /T/), the
// project directory C:\A\x (or /A/x) and the package x.apk. The keystore
// password never appears in them: it travels in the child's environment.
#include <gtest/gtest.h>

#include "workspace/Workspace.h"
#include "workspace/tools/Apksigner.h"
#include "workspace/tools/Apktool.h"
#include "workspace/tools/Keytool.h"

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

CommandLine keystoreGeneration() {
  return Keytool::generateKeystore(programPath(kProgram, ProgramFile::KeystoreForCheck), kPassword);
}

CommandLine signing() {
  return Apksigner::sign(kProgram, programPath(kProgram, ProgramFile::KeystoreForSigning), kPassword,
                         signedOutputPath(kProject, u"x.apk"), buildOutputPath(kProject, u"x.apk"));
}

bool passesPasswordInEnvironmentOnly(const CommandLine& line) {
  bool inEnvironment = false;
  for (const auto& [name, value] : line.extraEnvironment()) {
    inEnvironment = inEnvironment || (name == u"PENDROK_KEYSTORE_PASSWORD" && value == kPassword);
  }
  return inEnvironment && line.windowsCommandLine().find(kPassword) == Text::npos;
}

#ifdef _WIN32
TEST(ToolCommandLines, AreTheWindowsLinesWithEveryPathQuoted) {
  EXPECT_EQ(Apktool::decode(kProgram, kApk, kProject).windowsCommandLine(),
            u"java -jar \"C:\\T\\apktool.jar\" d \"C:\\A\\x.apk\" -o \"C:\\A\\x\" -f");
  EXPECT_EQ(Apktool::build(kProgram, kProject, u"x.apk", true).windowsCommandLine(),
            u"java -jar \"C:\\T\\\\apktool.jar\" b \"C:\\A\\x\" -o \"C:\\A\\x\\dist\\x.apk\" --use-aapt1");
  EXPECT_EQ(Apktool::build(kProgram, kProject, u"x.apk", false).windowsCommandLine(),
            u"java -jar \"C:\\T\\\\apktool.jar\" b \"C:\\A\\x\" -o \"C:\\A\\x\\dist\\x.apk\"");
  EXPECT_EQ(keystoreGeneration().windowsCommandLine(),
            u"keytool -genkeypair -alias myapp -keyalg RSA -keysize 2048 -validity 3650 -keystore "
            u"\"C:\\T\\\\tavo.keystore\" -storepass:env PENDROK_KEYSTORE_PASSWORD -keypass:env "
            u"PENDROK_KEYSTORE_PASSWORD -dname \"CN=MyApp,OU=Dev,O=MyOrg,C=CN\" -noprompt");
  EXPECT_EQ(signing().windowsCommandLine(),
            u"java -jar \"C:\\T\\apksigner.jar\" sign --ks \"C:\\T\\tavo.keystore\" --ks-pass "
            u"env:PENDROK_KEYSTORE_PASSWORD --out \"C:\\A\\x\\dist\\new_x.apk\" \"C:\\A\\x\\dist\\x.apk\"");
}
#else
TEST(ToolCommandLines, PassEveryPathAsOneArgument) {
  EXPECT_EQ(Apktool::decode(kProgram, kApk, kProject).argumentVector(),
            (std::vector<Text>{u"-jar", u"/T/apktool.jar", u"d", u"/A/x.apk", u"-o", u"/A/x", u"-f"}));
  EXPECT_EQ(Apktool::build(kProgram, kProject, u"x.apk", false).argumentVector(),
            (std::vector<Text>{u"-jar", u"/T//apktool.jar", u"b", u"/A/x", u"-o", u"/A/x/dist/x.apk"}));
  EXPECT_EQ(signing().argumentVector(),
            (std::vector<Text>{u"-jar", u"/T/apksigner.jar", u"sign", u"--ks", u"/T/tavo.keystore",
                               u"--ks-pass", u"env:PENDROK_KEYSTORE_PASSWORD", u"--out",
                               u"/A/x/dist/new_x.apk", u"/A/x/dist/x.apk"}));
}
#endif

TEST(ToolCommandLines, CarryTheKeystorePasswordOnlyInTheChildsEnvironment) {
  EXPECT_TRUE(passesPasswordInEnvironmentOnly(keystoreGeneration()));
  EXPECT_TRUE(passesPasswordInEnvironmentOnly(signing()));
}

}  // namespace
}  // namespace pendrok
