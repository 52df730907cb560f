// pendrok-cli rebrand in place on clients whose launcher icon is an adaptive
// icon with vector layers (the client made for it, and a real client from
// Debian's archive): every configuration of the icon, the round icon and the
// background draws the new picture, as aapt2 resolves them, and `check`
// finds it sound. The package the old road made (the pictures replaced, the
// adaptive icon and its vector layers left in their configurations) is
// caught by the same resolution and by `check`.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "road/inplace/BinaryRoad.h"
#include "road/check/VariantCheck.h"
#include "tests/cli/CliProgram.h"
#include "tests/support/ShownIcons.h"
#include "tests/support/TestSupport.h"
#include "package/PackageCopy.h"
#include "package/ZipArchive.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;

const std::string kRoadLine = "直接修改安装包的清单、资源表和文件（未调用apktool）";

struct Case {
  const char* name;
  const char* fixture;  // nullptr: com.android.example.text.styling.apk from Debian's archive
  bool background;      // the client has a loading background
};

class CliAdaptiveIcon : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    fs::path source = GetParam().fixture ? fs::path(GetParam().fixture) : fs::path();
    if (!GetParam().fixture) {
      std::string why;
      source = test::debianClient(PENDROK_DEBIAN_CLIENTS_DIR, "com.android.example.text.styling.apk", why);
      if (source.empty()) GTEST_SKIP() << why;
    }
    apk = work.path() / "client" / "client.apk";
    fs::create_directories(apk.parent_path());
    fs::copy_file(source, apk);
    icon = fs::path(PENDROK_SAMPLE_CHANGES_DIR) / "sample-icon.png";
    background = fs::path(PENDROK_SAMPLE_CHANGES_DIR) / "sample-background.png";
    iconBytes = test::readRaw(icon);
    backgroundBytes = test::readRaw(background);
    icons = test::launcherIcons(apk);
    ASSERT_EQ(icons.size(), 2u);
  }

  // Every line of what does not show the new pictures.
  std::vector<std::string> oldPictures(const fs::path& package) const {
    std::vector<std::string> lines;
    for (const std::string& resource : icons) {
      for (std::string& line : test::notShowing(package, resource, iconBytes)) lines.push_back(std::move(line));
    }
    if (GetParam().background) {
      for (std::string& line : test::notShowing(package, "drawable/myloadingbg", backgroundBytes)) {
        lines.push_back(std::move(line));
      }
    }
    return lines;
  }

  CliProgram program;
  test::TempDir work;
  fs::path apk, icon, background;
  std::string iconBytes, backgroundBytes;
  std::vector<std::string> icons;
};

TEST_P(CliAdaptiveIcon, RebrandInPlaceDrawsTheNewPictureInEveryConfiguration) {
  test::writeRaw(work.path() / "brand.ini",
                 "[rebrand]\nicon = " + utf8Path(icon) +
                     (GetParam().background ? "\nbackground = " + utf8Path(background) : std::string()) + "\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find(kRoadLine), std::string::npos) << rebrand.out;
  EXPECT_NE(rebrand.out.find("检查通过"), std::string::npos) << rebrand.out;
  const fs::path variant = apk.parent_path() / "client" / "dist" / "new_client.apk";
  EXPECT_EQ(oldPictures(variant), std::vector<std::string>{});

  // aapt2 loads the table whose configurations lost the adaptive icon.
  const CliRun badging = runToolCapturing("aapt2", {"dump", "badging", utf8Path(variant)});
  EXPECT_EQ(badging.exitStatus, 0) << badging.out << badging.err;
  const CliRun check = program.run({"check", utf8Path(variant), utf8Path(apk)});
  EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
}

TEST_P(CliAdaptiveIcon, OnlyThePicturesReplacedIsCaught) {
  // The old road: each picture file of the resources replaced, the XML
  // configurations (the adaptive icon, its vector layers) left as they were.
  ZipOutcome problem;
  std::optional<ZipArchive> archive = ZipArchive::open(test::textPath(apk), problem);
  ASSERT_TRUE(archive);
  Text why;
  const std::optional<CompiledResources> resources = readCompiledResources(*archive, why);
  ASSERT_TRUE(resources) << test::utf8(why);
  PackageCopyPlan plan;
  plan.leaveOut = [](const ZipEntry& entry) { return isSignatureEntry(entry.name); };
  for (const std::string& entry : iconEntries(*resources)) plan.storedFiles.push_back({entry, test::textPath(icon)});
  if (GetParam().background) {
    for (const std::string& entry : backgroundEntries(*resources)) {
      plan.storedFiles.push_back({entry, test::textPath(background)});
    }
  }
  ASSERT_FALSE(plan.storedFiles.empty());
  archive->close();
  const fs::path planted = work.path() / "planted.apk";
  ASSERT_TRUE(copyPackage(test::textPath(apk), test::textPath(planted), plan).ok());

  const std::vector<std::string> old = oldPictures(planted);
  for (const std::string& resource : icons) {
    EXPECT_TRUE(std::any_of(old.begin(), old.end(), [&](const std::string& line) {
      return line.starts_with(resource + " (anydpi-v26): ") && line.ends_with(".xml");
    })) << resource;
  }
  if (GetParam().background) {
    EXPECT_NE(std::find(old.begin(), old.end(), "drawable/myloadingbg (v21): res/drawable-xhdpi-v4/loading_frame.webp"),
              old.end());
  }

  const SignatureVerifier unsigned_ = [](const Text&) -> std::optional<Text> { return std::nullopt; };
  const std::vector<Text> findings =
      checkVariant(test::textPath(planted), test::textPath(apk), VariantExpectations{}, unsigned_);
  std::set<std::string> checked;
  for (const Text& finding : findings) checked.insert(test::utf8(finding));
  const std::string foreground = "res/drawable-v24/ic_launcher_foreground.xml";
  EXPECT_TRUE(checked.contains("图标 " + icons[0] + " 在配置 anydpi-v26 中仍由 XML 图形绘制，不是新图片：" + foreground))
      << ::testing::PrintToString(checked);
  EXPECT_TRUE(checked.contains("圆形图标 " + icons[1] + " 在配置 anydpi-v26 中仍由 XML 图形绘制，不是新图片：" +
                               foreground))
      << ::testing::PrintToString(checked);
  if (GetParam().background) {
    EXPECT_TRUE(checked.contains(
        "背景 drawable/myloadingbg 在配置 v21 中仍是原来的图片：res/drawable-xhdpi-v4/loading_frame.webp"))
        << ::testing::PrintToString(checked);
  }
  // The command line's check says so too, and fails.
  const CliRun check = program.run({"check", utf8Path(planted), utf8Path(apk)});
  EXPECT_NE(check.exitStatus, 0);
  EXPECT_NE(check.out.find("仍由 XML 图形绘制，不是新图片：" + foreground), std::string::npos) << check.out;
}

// A launcher icon that is only an adaptive icon, without a picture in any
// configuration: the road in place cannot give Android a picture for it, so
// apktool's road takes it, whose change writes the density folders and
// removes the XML. Every configuration then draws the new picture too.
TEST(CliVectorOnlyIcon, TakesApktoolsRoadAndDrawsTheNewPictureEverywhere) {
  CliProgram program;
  test::TempDir work;
  const fs::path apk = work.path() / "client" / "client.apk";
  fs::create_directories(apk.parent_path());
  fs::copy_file(PENDROK_ADAPTIVE_ONLY_CLIENT_APK, apk);
  std::string error;
  const std::vector<test::DrawnFile> before = test::drawnFiles(apk, "mipmap/ic_launcher", error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(before.size(), 2u);  // the vector foreground and monochrome layers, nothing else
  for (const test::DrawnFile& file : before) EXPECT_TRUE(file.xml) << file.entry;

  // A picture aapt encoded once: apktool's build keeps its bytes.
  const fs::path icon = work.path() / "icon.png";
  test::writeRaw(icon, test::entryOf(PENDROK_AAPT1_CLIENT_APK, "res/drawable-xxxhdpi-v4/ic_launcher.png"));
  ASSERT_GT(fs::file_size(icon), 0u);
  test::writeRaw(work.path() / "brand.ini", "[rebrand]\nicon = " + utf8Path(icon) + "\n");
  const CliRun rebrand = program.run({"rebrand", utf8Path(apk), utf8Path(work.path() / "brand.ini")});
  ASSERT_EQ(rebrand.exitStatus, 0) << rebrand.out << rebrand.err;
  EXPECT_NE(rebrand.out.find("无法直接修改安装包：图标没有位图，只有 XML 图形，改用apktool"), std::string::npos)
      << rebrand.out;
  EXPECT_NE(rebrand.out.find("检查通过"), std::string::npos) << rebrand.out;
  const fs::path variant = apk.parent_path() / "client" / "dist" / "new_client.apk";
  for (const std::string& resource : test::launcherIcons(variant)) {
    EXPECT_EQ(test::notShowing(variant, resource, test::readRaw(icon)), std::vector<std::string>{}) << resource;
  }
}

INSTANTIATE_TEST_SUITE_P(Clients, CliAdaptiveIcon,
                         ::testing::Values(Case{"VectorLayers", PENDROK_VECTOR_ICON_CLIENT_APK, true},
                                           Case{"DebianTextStyling", nullptr, false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::cli_test
