// The window's road of an icon and background change on clients whose
// launcher icon is an adaptive icon with vector layers: the client made for
// it (make_adaptive_client.py --vector-layers) and a real client from
// Debian's archive (fetch_debian_clients.py). After 改, 编译 and 签名 every
// configuration of the icon, the round icon and the background draws the
// new picture, as aapt2 resolves them, whether the build edited the package
// in place or apktool built it; the check passes on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "road/inplace/BinaryRoad.h"
#include "tests/road/ProgramDirectory.h"
#include "tests/road/RoadForm.h"
#include "tests/support/ShownIcons.h"
#include "tests/support/TestSupport.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

enum class Build { InPlace, Apktool };

struct Case {
  const char* name;
  const char* fixture;  // nullptr: the client from Debian's archive
  Build build;
  bool background;  // the client has a loading background to change
};

class AdaptiveIconRoadTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    icon = work.path() / "new-icon.png";
    loading = work.path() / "new-background.png";
    iconBytes = test::entryOf(PENDROK_AAPT1_CLIENT_APK, "res/drawable-xxxhdpi-v4/ic_launcher.png");
    backgroundBytes = test::entryOf(PENDROK_AAPT1_CLIENT_APK, "res/drawable-mdpi-v4/myloadingbg.png");
    ASSERT_FALSE(iconBytes.empty());
    ASSERT_FALSE(backgroundBytes.empty());
    std::ofstream(icon, std::ios::binary) << iconBytes;
    std::ofstream(loading, std::ios::binary) << backgroundBytes;
  }

  void press(const char16_t* button) {
    const std::size_t mark = road.logMark();
    ASSERT_TRUE(road.press(button));
    road.waitForJobs();
    lastLog = road.logSince(mark);
    ASSERT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(button) << test::utf8(lastLog);
  }

  ProgramDirectory programDirectory;
  test::TempDir work;
  RoadForm road{programDirectory};
  fs::path icon, loading;
  std::string iconBytes, backgroundBytes;
  Text lastLog;
};

TEST_P(AdaptiveIconRoadTest, EveryConfigurationDrawsTheNewPicture) {
  fs::path source = GetParam().fixture ? fs::path(GetParam().fixture) : fs::path();
  if (!GetParam().fixture) {
    std::string why;
    source = test::debianClient(PENDROK_DEBIAN_CLIENTS_DIR, "com.android.example.text.styling.apk", why);
    if (source.empty()) GTEST_SKIP() << why;
  }
  const fs::path apk = work.path() / "client" / "client.apk";
  fs::create_directories(apk.parent_path());
  fs::copy_file(source, apk);
  const std::vector<std::string> icons = test::launcherIcons(apk);
  ASSERT_EQ(icons.size(), 2u);
  // Before: the adaptive icon draws the old vector layers on Android 8 and later.
  for (const std::string& resource : icons) {
    std::string error;
    const std::vector<test::DrawnFile> drawn = test::drawnFiles(apk, resource, error);
    ASSERT_EQ(error, "");
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const test::DrawnFile& file) {
      return file.xml && file.configuration == "anydpi-v26";
    })) << resource;
  }

  ASSERT_TRUE(road.unpack(test::textPath(apk))) << test::utf8(road.log());
  road.pick(u"按钮EX_图标选择", test::textPath(icon));
  ASSERT_TRUE(road.press(u"按钮EX_图标修改"));
  if (GetParam().background) {
    road.pick(u"按钮EX_背景选择", test::textPath(loading));
    ASSERT_TRUE(road.press(u"按钮EX_背景修改"));
  }
  const fs::path project = apk.parent_path() / "client";
  if (GetParam().build == Build::Apktool) {
    // A change of the operator's own: the build cannot be made in place.
    std::ofstream(project / "res" / "values" / "operator.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources><color name=\"operator_tint\">#ff112233</color>"
           "</resources>\n";
  }
  ASSERT_NO_FATAL_FAILURE(press(u"按钮EX_编译"));
  const bool inPlace = lastLog.find(kBinaryRoadLine) != Text::npos;
  EXPECT_EQ(inPlace, GetParam().build == Build::InPlace) << test::utf8(lastLog);
  ASSERT_NO_FATAL_FAILURE(press(u"按钮EX_签名"));
  EXPECT_NE(lastLog.find(u"检查通过"), Text::npos) << test::utf8(lastLog);

  const fs::path signedApk = project / "dist" / "new_client.apk";
  ASSERT_EQ(test::launcherIcons(signedApk), icons);
  for (const std::string& resource : icons) {
    EXPECT_EQ(test::notShowing(signedApk, resource, iconBytes), std::vector<std::string>{}) << resource;
  }
  if (GetParam().background) {
    EXPECT_EQ(test::notShowing(signedApk, "drawable/myloadingbg", backgroundBytes), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clients, AdaptiveIconRoadTest,
    ::testing::Values(Case{"VectorLayersInPlace", PENDROK_VECTOR_ICON_CLIENT_APK, Build::InPlace, true},
                      Case{"VectorLayersThroughApktool", PENDROK_VECTOR_ICON_CLIENT_APK, Build::Apktool, true},
                      Case{"DebianTextStylingInPlace", nullptr, Build::InPlace, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::road
