// pendrok-cli check, and the check every re-brand runs after signing: a sound
// re-brand of each fixture client passes (in the road's log and as a command
// of its own); a faulty package gives one line per finding and status 1; a
// wrong command line status 2.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/CliProgram.h"
#include "tests/support/OldClient.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class CliCheck : public testing::Test {
 protected:
  CliProgram program;
  test::TempDir work;
};

TEST_F(CliCheck, ASoundRebrandOfEachFixtureClientPasses) {
  struct Client {
    const char* name;
    const char* apk;
  };
  const Client clients[] = {{"sample", PENDROK_SAMPLE_CLIENT_APK},
                            {"aapt1", PENDROK_AAPT1_CLIENT_APK},
                            {"adaptive", PENDROK_ADAPTIVE_CLIENT_APK},
                            {"native", PENDROK_NATIVE_CLIENT_APK},
                            {"identity", PENDROK_IDENTITY_CLIENT_APK}};
  test::writeRaw(work.path() / "brand.ini", "[rebrand]\nappName = 星辰 霸业\npackageName = com.brand.check\n");
  for (const Client& client : clients) {
    SCOPED_TRACE(client.name);
    const fs::path apk = work.path() / client.name / "client.apk";
    fs::create_directories(apk.parent_path());
    fs::copy_file(client.apk, apk);
    const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
    ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
    EXPECT_NE(rebrand.out.find("\r\n检查通过\r\n"), std::string::npos) << rebrand.out;
    const CliRun check = program.run({"check", rebrand.lastLine(), utf8Path(apk), "--name", "星辰 霸业",
                                      "--package=com.brand.check"});
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "检查通过\n");
    // Asked for another name, the same package has one finding per
    // configuration of its label.
    const CliRun otherName = program.run({"check", rebrand.lastLine(), utf8Path(apk), "--name", "月亮"});
    EXPECT_EQ(otherName.exitStatus, 1) << otherName.out << otherName.err;
    EXPECT_NE(otherName.out.find("中是 \"星辰 霸业\"，应为 \"月亮\"\n"), std::string::npos) << otherName.out;
  }
}

TEST_F(CliCheck, AFaultyPackageGivesOneLinePerFinding) {
  // Unsigned, as apktool built it, with two libraries and an asset stored
  // off their boundaries.
  const CliRun run = program.run({"check", PENDROK_NATIVE_CLIENT_APK, PENDROK_NATIVE_CLIENT_APK});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_NE(run.out.find("变体条目 lib/armeabi-v7a/libgame.so 没有对齐"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("变体条目 lib/arm64-v8a/libgame.so 没有对齐"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n签名校验不通过"), std::string::npos) << run.out;
  EXPECT_GE(lineCount(run.out), 3u) << run.out;

  const CliRun missing = program.run({"check", utf8Path(work.path() / "gone.apk"), PENDROK_SAMPLE_CLIENT_APK});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_NE(missing.err.find("no such package"), std::string::npos) << missing.err;
}

// An old client packed by aapt from its sources (<uses-sdk> after a
// permission, the launcher activity's label the application's name, the
// name in four languages): a plain apktool round trip, a re-brand in place
// and one through apktool's build each check clean, asked or not; asked for
// another name, the check still finds the label in every configuration.
TEST_F(CliCheck, AnOldClientChecksCleanOnEveryRoad) {
  const fs::path apk = work.path() / "old" / "old.apk";
  fs::create_directories(apk.parent_path());
  std::string why;
  ASSERT_TRUE(test::packOldClient(test::oldClientSource(), apk, why)) << why;
  const fs::path project = work.path() / "old" / "old";
  const fs::path signedApk = project / "dist" / "new_old.apk";
  const std::string apktool = utf8Path(program.directory() / "apktool.jar");
  auto expectSound = [&](const std::vector<std::string>& asked) {
    std::vector<std::string> arguments = {"check", utf8Path(signedApk), utf8Path(apk)};
    arguments.insert(arguments.end(), asked.begin(), asked.end());
    const CliRun check = program.run(arguments);
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "检查通过\n");
  };

  // Unpacked and built again by apktool alone, then signed.
  {
    SCOPED_TRACE("apktool round trip");
    const CliRun unpack = program.run({"unpack", utf8Path(apk)});
    ASSERT_EQ(unpack.exitStatus, 0) << unpack.out << unpack.err;
    const CliRun build = runToolCapturing("java", {"-jar", apktool, "b", utf8Path(project), "-o",
                                                   utf8Path(project / "dist" / "old.apk")});
    ASSERT_EQ(build.exitStatus, 0) << build.out << build.err;
    const CliRun sign = program.run({"sign", utf8Path(apk)});
    ASSERT_EQ(sign.exitStatus, 0) << sign.out << sign.err;
    EXPECT_NE(sign.out.find("\r\n检查通过\r\n"), std::string::npos) << sign.out;
    expectSound({});
  }
  test::writeRaw(work.path() / "brand.ini", "[rebrand]\nappName = 新游戏\npackageName = com.brand.newgame\n");
  const std::vector<std::string> asked = {"--name", "新游戏", "--package", "com.brand.newgame"};
  {
    SCOPED_TRACE("re-brand in place");
    const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
    ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
    EXPECT_NE(rebrand.out.find("未调用apktool"), std::string::npos) << rebrand.out;
    EXPECT_NE(rebrand.out.find("\r\n检查通过\r\n"), std::string::npos) << rebrand.out;
    expectSound({});
    expectSound(asked);
  }
  {
    SCOPED_TRACE("re-brand through apktool's build");
    ASSERT_EQ(program.run({"unpack", utf8Path(apk)}).exitStatus, 0);
    ASSERT_EQ(program.run({"apply", utf8Path(apk), utf8Path(work.path() / "brand.ini")}).exitStatus, 0);
    // One more string, which only apktool's build packs.
    const fs::path strings = project / "res" / "values" / "strings.xml";
    std::string text = test::readRaw(strings);
    text.insert(text.find("</resources>"), "    <string name=\"notice\">北境</string>\n");
    test::writeRaw(strings, text);
    const CliRun build = program.run({"build", utf8Path(apk)});
    ASSERT_EQ(build.exitStatus, 0) << build.out << build.err;
    EXPECT_NE(build.out.find("由apktool编译"), std::string::npos) << build.out;
    const CliRun sign = program.run({"sign", utf8Path(apk)});
    ASSERT_EQ(sign.exitStatus, 0) << sign.out << sign.err;
    EXPECT_NE(sign.out.find("\r\n检查通过\r\n"), std::string::npos) << sign.out;
    expectSound({});
    expectSound(asked);
  }
  const CliRun otherName = program.run({"check", utf8Path(signedApk), utf8Path(apk), "--name", "月亮"});
  EXPECT_EQ(otherName.exitStatus, 1) << otherName.out << otherName.err;
  for (const char* config : {"默认", "fr", "de", "zh-rTW"}) {
    EXPECT_NE(otherName.out.find(std::string("应用名称在配置 ") + config + " 中是 \"新游戏\"，应为 \"月亮\"\n"),
              std::string::npos)
        << config << "\n" << otherName.out;
  }
  EXPECT_NE(otherName.out.find("<activity com.example.oldgame.Main> 的 android:label 是 \"新游戏\"，原包是 \"Old Game\""),
            std::string::npos)
      << otherName.out;
}

TEST_F(CliCheck, AWrongCommandLineIsAUsageError) {
  const std::vector<std::vector<std::string>> wrong = {
      {"check", PENDROK_SAMPLE_CLIENT_APK},
      {"check", PENDROK_SAMPLE_CLIENT_APK, PENDROK_SAMPLE_CLIENT_APK, PENDROK_SAMPLE_CLIENT_APK},
      {"check", PENDROK_SAMPLE_CLIENT_APK, "original.zip"},
      {"check", PENDROK_SAMPLE_CLIENT_APK, PENDROK_SAMPLE_CLIENT_APK, "--name"},
      {"check", PENDROK_SAMPLE_CLIENT_APK, PENDROK_SAMPLE_CLIENT_APK, "--keystore", "k.jks"},
      {"sign", PENDROK_SAMPLE_CLIENT_APK, "--name", "月亮"},
  };
  for (const std::vector<std::string>& arguments : wrong) {
    const CliRun run = program.run(arguments);
    EXPECT_EQ(run.exitStatus, 2) << arguments.back() << "\n" << run.err;
    EXPECT_EQ(run.out, "");
  }
  const CliRun help = program.run({"check", "--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("usage: pendrok-cli check VARIANT.apk ORIGINAL.apk"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace pendrok::cli_test
