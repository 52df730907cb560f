// pendrok-cli signing with a keystore the operator names (--keystore,
// --key-alias, PENDROK_KEY_PASSWORD), with the real tools: the package is
// signed by that key, the keystore is used as it is and never made, and a
// wrong key password fails the signing and keeps the build.
#include <gtest/gtest.h>

#include <functional>

#include "tests/cli/CliProgram.h"
#include "tests/cli/SigningKeys.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

constexpr char kStorePassword[] = "own-st0re-pass-R5";

// The project as a build leaves it: the package to sign in dist/.
void placeBuildOutput(const fs::path& buildOutput) {
  fs::create_directories(buildOutput.parent_path());
  fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, buildOutput);
}

struct Work {
  fs::path directory;
  fs::path apk;
  fs::path buildOutput;
};

// A work directory with a package name and a place for keystores.
class CliOwnKey : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(keys); }

  Work paths() const { return {work.path(), apk, buildOutput}; }

  test::TempDir work;
  CliProgram program;
  fs::path apk = work.path() / pathOf("客户 端.apk");
  fs::path project = work.path() / pathOf("客户 端");
  fs::path buildOutput = project / "dist" / pathOf("客户 端.apk");
  fs::path signedOutput = project / "dist" / pathOf("new_客户 端.apk");
  fs::path keys = work.path() / pathOf("发行 密钥");
};

TEST_F(CliOwnKey, RebrandSignsWithTheChosenKeyOfAPkcs12KeystoreAndMakesNoKeystoreOfItsOwn) {
  const fs::path keystore = keys / "release.p12";
  // PKCS12 keeps one password for the store and its keys.
  const KeyInStore chosen{keystore, "PKCS12", "release", "CN=Release, O=Example", kStorePassword, kStorePassword};
  const KeyInStore other{keystore, "PKCS12", "upload", "CN=Upload, O=Example", kStorePassword, kStorePassword};
  ASSERT_EQ(addKey(chosen), "");
  ASSERT_EQ(addKey(other), "");
  const std::string chosenDigest = certificateDigest(chosen);
  ASSERT_FALSE(chosenDigest.empty());
  ASSERT_NE(certificateDigest(other), chosenDigest);
  const std::string keystoreBefore = test::readRaw(keystore);
  fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
  test::writeRaw(work.path() / "changes.ini", "[rebrand]\nappName = 自有 密钥\n");

  // Without PENDROK_KEY_PASSWORD the store password opens the key.
  const CliRun rebrand = program.run({"rebrand", "--keystore=" + utf8Path(keystore), utf8Path(apk),
                                      utf8Path(work.path() / "changes.ini"), "--key-alias", "release"},
                                     {{"PENDROK_KEYSTORE_PASSWORD", kStorePassword}});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_EQ(rebrand.lastLine(), utf8Path(signedOutput));
  EXPECT_EQ(signerDigests(program, signedOutput), std::vector<std::string>{chosenDigest});
  EXPECT_FALSE(fs::exists(program.keystore())) << "no keystore of Pendrok's own was made";
  EXPECT_EQ(test::readRaw(keystore), keystoreBefore) << "the operator's keystore is left as it was";
  EXPECT_EQ(rebrand.out.find(kStorePassword), std::string::npos);
}

// The commands that sign, each given a keystore that is not there.
struct MissingKeystoreCase {
  const char* name;
  // Prepares the work; the arguments, with KEYSTORE standing for the option's value.
  std::function<std::vector<std::string>(const Work&)> setUp;
};

void PrintTo(const MissingKeystoreCase& testCase, std::ostream* out) { *out << testCase.name; }

class CliOwnKeyMissing : public CliOwnKey, public testing::WithParamInterface<MissingKeystoreCase> {};

TEST_P(CliOwnKeyMissing, KeystoreStopsTheCommandBeforeAnyWork) {
  // In a directory that exists: a keystore could be made there.
  const fs::path missing = keys / pathOf("不存在 的.jks");
  std::vector<std::string> arguments = GetParam().setUp(paths());
  for (std::string& argument : arguments) {
    if (const std::size_t at = argument.find("KEYSTORE"); at != std::string::npos) {
      argument.replace(at, 8, utf8Path(missing));
    }
  }
  const CliRun run = program.run(arguments, {{"PENDROK_KEYSTORE_PASSWORD", kStorePassword}});
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("pendrok-cli: the keystore " + utf8Path(missing) + " does not exist\n"), std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(program.keystore()));
  // Nothing was done: no unpack, no signing, no batch work.
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(project / "AndroidManifest.xml")) << "no unpack";
  EXPECT_FALSE(fs::exists(signedOutput));
  EXPECT_FALSE(fs::exists(work.path() / "out" / "work"));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliOwnKeyMissing,
    testing::Values(
        MissingKeystoreCase{"Sign",
                            [](const Work& w) {
                              placeBuildOutput(w.buildOutput);
                              return std::vector<std::string>{"sign", "--keystore", "KEYSTORE", utf8Path(w.apk)};
                            }},
        MissingKeystoreCase{"Rebrand",
                            [](const Work& w) {
                              fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, w.apk);
                              test::writeRaw(w.directory / "c.ini", "[rebrand]\nappName = x\n");
                              return std::vector<std::string>{"rebrand", utf8Path(w.apk),
                                                              utf8Path(w.directory / "c.ini"), "--keystore",
                                                              "KEYSTORE"};
                            }},
        MissingKeystoreCase{"Batch",
                            [](const Work& w) {
                              fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, w.apk);
                              test::writeRaw(w.directory / "v.ini", "[rebrand]\nappName = x\n");
                              return std::vector<std::string>{"batch", utf8Path(w.apk), utf8Path(w.directory / "out"),
                                                              utf8Path(w.directory / "v.ini"), "--keystore=KEYSTORE"};
                            }}),
    [](const testing::TestParamInfo<MissingKeystoreCase>& info) { return std::string(info.param.name); });

TEST_F(CliOwnKey, AWrongKeyPasswordFailsTheSigningAndKeepsTheBuild) {
  const fs::path keystore = keys / "release.jks";
  const KeyInStore key{keystore, "JKS", "release", "CN=Release, O=Example", kStorePassword, "own-key-pass-W8"};
  ASSERT_EQ(addKey(key), "");
  placeBuildOutput(buildOutput);
  const std::vector<std::string> sign{"sign", utf8Path(apk), "--keystore", utf8Path(keystore), "--key-alias",
                                      "release"};

  const CliRun wrong =
      program.run(sign, {{"PENDROK_KEYSTORE_PASSWORD", kStorePassword}, {"PENDROK_KEY_PASSWORD", "not-the-key-pass"}});
  EXPECT_EQ(wrong.exitStatus, 1) << wrong.out << wrong.err;
  EXPECT_NE(wrong.out.find("签名失败，未签名的apk已保留"), std::string::npos) << wrong.out;
  EXPECT_TRUE(fs::exists(buildOutput));
  EXPECT_FALSE(fs::exists(signedOutput));

  // The key's own password, and nothing else, was wrong.
  const CliRun right =
      program.run(sign, {{"PENDROK_KEYSTORE_PASSWORD", kStorePassword}, {"PENDROK_KEY_PASSWORD", key.keyPassword}});
  ASSERT_EQ(right.exitStatus, 0) << right.out << right.err;
  EXPECT_EQ(signerDigests(program, signedOutput), std::vector<std::string>{certificateDigest(key)});
  EXPECT_FALSE(fs::exists(buildOutput)) << "the build goes once the signed package verifies";
  EXPECT_FALSE(fs::exists(program.keystore()));
}

}  // namespace
}  // namespace pendrok::cli_test
