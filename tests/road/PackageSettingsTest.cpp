// The settings read from a package, as the window's job thread reads them:
// the first step in the process (the code's two left for the second), the
// second with or without Java, what a missing part is said to be, readings
// on several threads at once, and a package that is none.
#include <gtest/gtest.h>

#include <thread>

#include "road/PackageSettings.h"
#include "settings/ClientSettings.h"
#include "tests/road/ProgramDirectory.h"
#include "tests/support/TestSupport.h"
#include "workspace/CommandRunner.h"
#include "workspace/KeptJobLog.h"
#include "workspace/LogOutputSink.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

// Runs the two reading steps on a copy of the sample client and checks the state and value each
// setting ends up with. The first step returns the settings with some marked as still in the code;
// the second takes that same object and changes it in place, so it can only follow a successful
// first step. Each test gets a fresh fixture with its own package copy, log and runner. Each
// reading writes below a scratch folder of its own, which keeps the pictures of one reading apart
// from those of another.
class PackageSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
    runner.bindOutput(outputInto(log));
  }

  // A failed reading is recorded with its reason and comes back as an empty optional. EXPECT is
  // used because gtest's ASSERT macros cannot return from a function that yields a value.
  std::optional<PackageSettings> read(const fs::path& scratch) {
    Text why;
    std::optional<PackageSettings> settings = readPackageSettings(test::textPath(apk), test::textPath(scratch), why);
    EXPECT_TRUE(settings) << test::utf8(why);
    return settings;
  }

  // Declaration order matters: apk is built from work, and runner comes after log so that it is
  // destroyed before the log it is bound to.
  test::TempDir work;
  ProgramDirectory programDirectory;
  fs::path apk = work.path() / "client.apk";
  KeptJobLog log;
  CommandRunner runner;
};

TEST_F(PackageSettingsTest, TheFirstStepLeavesTheCodeToTheSecondAndRunsNoTool) {
  std::optional<PackageSettings> settings = read(work.path() / "scratch");
  ASSERT_TRUE(settings);
  // Vectors are compared, so the order counts too: registration address first, then SDK domain.
  EXPECT_EQ(settings->inState(SettingState::InCode),
            (std::vector<Setting>{Setting::RegistrationAddress, Setting::SdkDomain}));
  // A setting put off to the second step is not counted as missing.
  EXPECT_TRUE(settings->inState(SettingState::Missing).empty());
  EXPECT_EQ(test::utf8(settings->values.value(Setting::AppName)), "龙城霸业");
  EXPECT_EQ(test::utf8(settings->values.value(Setting::Port)), "8089");
  EXPECT_EQ(settings->values.value(Setting::SdkDomain), u"");
  // The shown pictures are files laid out as in a project, and only those.
  EXPECT_EQ(test::fsPath(settings->values.value(Setting::Icon)),
            work.path() / "scratch" / "res" / "drawable-xhdpi" / "ic_launcher.png");
  EXPECT_TRUE(fs::is_regular_file(test::fsPath(settings->values.value(Setting::Background))));
  // Two files for two settings: a further density of the icon copied out would make it three.
  std::size_t pictures = 0;
  for (const auto& entry : fs::recursive_directory_iterator(work.path() / "scratch" / "res")) {
    pictures += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(pictures, 2u) << "the icon and the background";
}

TEST_F(PackageSettingsTest, TheSecondStepDecodesTheCodeOrSaysWhatJavaWouldNeed) {
  // The reading with Java is the yardstick for the cases below; the lambda is called on the spot
  // so that its values can be const.
  const ClientSettings expected = [&] {
    std::optional<PackageSettings> settings = read(work.path() / "with-java");
    readCodeSettings(JobContext{runner, log, programDirectory.text()}, *settings, true);
    EXPECT_TRUE(settings->inState(SettingState::InCode).empty());
    EXPECT_TRUE(settings->inState(SettingState::NeedsJava).empty());
    return settings->values;
  }();
  EXPECT_EQ(test::utf8(expected.value(Setting::SdkDomain)), "sdk.sample-game.cn");
  EXPECT_EQ(test::utf8(expected.value(Setting::RegistrationAddress)), "http://reg.sample-game.cn/register");

  struct Case {
    const char* name;
    bool javaFound;
    bool apktool;
    const char* why;
  };
  // Each case takes away just one of the two needs, so the reason has to name that one.
  for (const Case& each : {Case{"no java", false, true, "未找到 java"},
                           Case{"no apktool.jar", true, false, "程序目录中没有 apktool.jar"}}) {
    SCOPED_TRACE(each.name);
    ProgramDirectory program;
    // The jar goes from this case's own program directory; the fixture's keeps its copy.
    if (!each.apktool) fs::remove(program.path() / "apktool.jar");
    KeptJobLog quiet;
    CommandRunner runner;
    runner.bindOutput(outputInto(quiet));
    std::optional<PackageSettings> settings = read(work.path() / each.name);
    readCodeSettings(JobContext{runner, quiet, program.text()}, *settings, each.javaFound);
    EXPECT_EQ(settings->inState(SettingState::NeedsJava),
              (std::vector<Setting>{Setting::RegistrationAddress, Setting::SdkDomain}));
    EXPECT_EQ(test::utf8(settings->reading(Setting::SdkDomain).why), each.why);
    EXPECT_EQ(test::utf8(needsJavaLine(*settings)),
              std::string("\r\n注册地址、SDK域名需要Java才能读取（") + each.why + "）\r\n");
    for (const SettingInfo& info : settingsTable()) {
      if (settings->reading(info.setting).state == SettingState::NeedsJava) continue;
      EXPECT_TRUE(settings->known(info.setting)) << info.key;
      // Only text is compared: a picture's value is a path below its reading's scratch folder and
      // so differs between readings.
      if (info.kind == SettingKind::Text) {
        EXPECT_EQ(settings->values.value(info.setting), expected.value(info.setting)) << info.key;
      }
    }
  }
}

TEST_F(PackageSettingsTest, ReadingsOnSeveralThreadsAtOnceGiveOneResult) {
  // Sized before the threads start: each writes only its own element and the vector never
  // reallocates, so no lock is needed here.
  std::vector<std::optional<PackageSettings>> results(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // The index is captured by value, since the loop goes on changing it while the thread runs.
    threads.emplace_back([&, i] {
      Text why;
      results[i] = readPackageSettings(
          test::textPath(apk), test::textPath(work.path() / ("thread-" + std::to_string(i))), why);
      // All four threads share one runner and one log; only the scratch folders, thread-0 to
      // thread-3, are separate.
      if (results[i]) readCodeSettings(JobContext{runner, log, programDirectory.text()}, *results[i], true);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < results.size(); ++i) {
    ASSERT_TRUE(results[i]);
    EXPECT_TRUE(results[i]->inState(SettingState::Missing).empty()) << i;
    for (const SettingInfo& info : settingsTable()) {
      if (info.kind != SettingKind::Text) continue;
      EXPECT_EQ(results[i]->values.value(info.setting), results[0]->values.value(info.setting)) << info.key;
    }
  }
}

TEST_F(PackageSettingsTest, APackageThatIsNoneIsRefusedWithTheReason) {
  test::writeRaw(apk, "no zip archive");
  Text why;
  EXPECT_FALSE(readPackageSettings(test::textPath(apk), work.file("scratch"), why));
  EXPECT_NE(test::utf8(why).find("client.apk"), std::string::npos) << test::utf8(why);
}

TEST_F(PackageSettingsTest, ItsFilesLieBesideThePackage) {
  EXPECT_EQ(packageSettingsDirectory(u"/a/client.apk"), u"/a/client.apk.settings");
  // The trailing slash is dropped before the suffix is added; otherwise the folder would be
  // .settings inside the set's own directory.
  EXPECT_EQ(packageSettingsDirectory(u"/a/splits/"), u"/a/splits.settings");
}

// An .xapk's stored splits are read where they lie in the container: its
// settings come from the set, and nothing of it is taken out but the
// pictures and asset files the form shows.
TEST_F(PackageSettingsTest, ASetsStoredSplitsAreReadWhereTheyLie) {
  const fs::path xapk = work.path() / "client.xapk";
  fs::copy_file(fs::path(PENDROK_SPLIT_SET_DIR) / "client.xapk", xapk);
  const fs::path scratch = work.path() / "set-scratch";
  Text why;
  const std::optional<PackageSettings> settings =
      readPackageSettings(test::textPath(xapk), test::textPath(scratch), why);
  ASSERT_TRUE(settings) << test::utf8(why);
  EXPECT_EQ(settings->values.value(Setting::PackageName), u"com.sample.longcheng");
  EXPECT_FALSE(settings->values.value(Setting::AppName).empty());
  // The iterator throws if the scratch folder does not exist, so a reading that wrote nothing
  // there fails the test as well.
  for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
    EXPECT_NE(entry.path().extension(), ".apk") << entry.path();
    EXPECT_NE(entry.path().extension(), ".obb") << entry.path();
  }
}

}  // namespace
}  // namespace pendrok::road
