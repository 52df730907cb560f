// The settings reader on a small project: every value, and the files where a
// value's anchor is missing. There the reader gives empty text and the change
// that writes the value refuses (AnchorNotFound), leaving the file as it was:
// the reader never offers some other text of the file as the current value,
// which a change would then replace.
#include "settings/ClientSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "settings/SettingChanges.h"
#include "tests/core/CoreFixture.h"
#include "tests/fixtures/SampleClient.h"

namespace pendrok::core {
namespace {

namespace fs = std::filesystem;

TEST(ReadClientSettings, GivesEveryValueOfTheProjectAndChangesNothing) {
  SmallProject project;
  const TreeContent before = treeContent(project.directory());

  const ClientSettings settings = readClientSettings(project.layout());

  const ClientSettings expected = project.expectedSettings();
  for (const SettingInfo& info : settingsTable()) {
    EXPECT_FALSE(expected.value(info.setting).empty()) << info.key;
    EXPECT_EQ(test::utf8(settings.value(info.setting)), test::utf8(expected.value(info.setting))) << info.key;
  }
  EXPECT_EQ(settings, expected);
  EXPECT_EQ(treeDifferences(before, treeContent(project.directory())), "");
}

TEST(ReadClientSettings, AProjectWithoutALoginVideoHasNone) {
  SmallProject project;
  fs::remove(project.path(ProjectFile::LoginVideo));

  ClientSettings expected = project.expectedSettings();
  expected.setValue(Setting::LoginVideo, u"");
  EXPECT_EQ(readClientSettings(project.layout()), expected);
}

// One file of the project rewritten without the anchor of a value.
struct MissingAnchor {
  const char* name;
  ProjectFile file;
  std::string content;
  Setting setting;
  // The change that writes the value, given what the reader found; its
  // outcome for that value.
  std::function<ChangeStatus(const ProjectLayout&, const ClientSettings&)> change;
  ProjectFile untouched;  // the file the refused change must leave byte for byte
};

void PrintTo(const MissingAnchor& c, std::ostream* out) { *out << c.name; }

const char kRenamedPackage[] = "com.sample.renamed";

ChangeStatus identityName(const ProjectLayout& project, const ClientSettings& settings) {
  return changeIdentity(project, settings.value(Setting::AppName), u"新名字", test::u(kRenamedPackage)).name.status;
}

ChangeStatus identityPackage(const ProjectLayout& project, const ClientSettings& settings) {
  return changeIdentity(project, settings.value(Setting::AppName), u"新名字", test::u(kRenamedPackage))
      .package.status;
}

ChangeStatus registration(const ProjectLayout& project, const ClientSettings& settings) {
  return changeRegistrationAddress(project, settings.value(Setting::RegistrationAddress), u"http://reg.new.cn/")
      .status;
}

ChangeStatus sdkDomain(const ProjectLayout& project, const ClientSettings&) {
  return changeSdkDomain(project, u"sdk.new.cn").status;
}

const std::string kRegistration(sample_client::kRegistrationAddress);

const MissingAnchor kMissingAnchors[] = {
    {"StringsWithoutAppName", ProjectFile::StringsXml,
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n"
     "    <string name=\"title\">龙城霸业</string>\n"
     "    <string name=\"welcome\">欢迎来到龙城霸业</string>\n</resources>\n",
     Setting::AppName, identityName, ProjectFile::StringsXml},
    {"ManifestWithoutPackage", ProjectFile::AndroidManifest,
     "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
     "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\">\n"
     "    <application android:label=\"@string/app_name\">\n"
     "        <meta-data android:name=\"game.title\" android:value=\"龙城霸业\"/>\n"
     "    </application>\n</manifest>\n",
     Setting::PackageName, identityPackage, ProjectFile::ApktoolYml},
    {"ConstantWithoutRegistrationField", ProjectFile::ConstantSmali,
     ".class public Lcom/nd/commplatform/constant/Constant;\n.super Ljava/lang/Object;\n\n"
     ".field public static addressUrl:Ljava/lang/String;\n\n"
     ".method static constructor <clinit>()V\n    .locals 1\n\n"
     "    const-string v0, \"" + kRegistration + "\"\n\n"
     "    sput-object v0, Lcom/nd/commplatform/constant/Constant;->addressUrl:Ljava/lang/String;\n\n"
     "    return-void\n.end method\n",
     Setting::RegistrationAddress, registration, ProjectFile::ConstantSmali},
    // The field is there, but no quoted text follows it (the address is made
    // at run time); the class's only quoted text comes before the field.
    {"ConstantWithoutQuotedTextAfterTheField", ProjectFile::ConstantSmali,
     ".class public Lcom/nd/commplatform/constant/Constant;\n.super Ljava/lang/Object;\n"
     ".source \"Constant.java\"\n\n"
     ".field public static addressBaseUrl:Ljava/lang/String;\n\n"
     ".method static constructor <clinit>()V\n    .locals 1\n\n"
     "    invoke-static {}, Lcom/nd/commplatform/Config;->baseUrl()Ljava/lang/String;\n\n"
     "    move-result-object v0\n\n"
     "    sput-object v0, Lcom/nd/commplatform/constant/Constant;->addressBaseUrl:Ljava/lang/String;\n\n"
     "    return-void\n.end method\n",
     Setting::RegistrationAddress, registration, ProjectFile::ConstantSmali},
    // A class too short to have the domain's line: its last line holds some
    // other quoted text.
    {"SdkClassShorterThanItsLine", ProjectFile::NdlhApiCreatorSmali,
     sdkClassText(12, 12, "    const-string v0, \"sdk.other-game.cn\""), Setting::SdkDomain, sdkDomain,
     ProjectFile::NdlhApiCreatorSmali},
};

class MissingAnchorTest : public ::testing::TestWithParam<MissingAnchor> {};

TEST_P(MissingAnchorTest, TheValueIsEmptyAndItsChangeRefuses) {
  const MissingAnchor& c = GetParam();
  SmallProject project;
  test::writeRaw(project.path(c.file), c.content);
  const std::string untouched = test::readRaw(project.path(c.untouched));

  const ClientSettings settings = readClientSettings(project.layout());
  EXPECT_EQ(test::utf8(settings.value(c.setting)), "") << "read as the " << settingInfo(c.setting).key;
  // Every other value is still read.
  ClientSettings others = project.expectedSettings();
  others.setValue(c.setting, settings.value(c.setting));
  EXPECT_EQ(settings, others);

  EXPECT_EQ(c.change(project.layout(), settings), ChangeStatus::AnchorNotFound);
  EXPECT_EQ(test::readRaw(project.path(c.untouched)), untouched);
}

INSTANTIATE_TEST_SUITE_P(Files, MissingAnchorTest, ::testing::ValuesIn(kMissingAnchors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::core
