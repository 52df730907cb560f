// What each change reports, and what it did to the project: a missing file,
// a value the file cannot carry, nothing asked, and a change that goes
// through. A change that reports no Changed half leaves every file and folder
// of the project as it was; a change that does leaves every setting but its
// own as it was.
#include "settings/SettingChanges.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "settings/IniFile.h"
#include "settings/ProjectSettings.h"
#include "tests/core/CoreFixture.h"
#include "tests/fixtures/SampleClient.h"

namespace pendrok::core {
namespace {

namespace fs = std::filesystem;
using Statuses = std::vector<ChangeStatus>;
using Values = std::vector<std::pair<Setting, std::string>>;

constexpr ChangeStatus kChangedStatus = ChangeStatus::Changed;
constexpr ChangeStatus kMissing = ChangeStatus::MissingFile;
constexpr ChangeStatus kRefused = ChangeStatus::RefusedValue;
constexpr ChangeStatus kWriteFailed = ChangeStatus::WriteFailed;

// The values the sample client starts with, handed to the changes that must be told the current
// value as well as the new one.
const std::string kAppName(sample_client::kAppName);
const std::string kRegistration(sample_client::kRegistrationAddress);

// One row of the table: the state of the project, the change to run on it and everything that must
// come of it. `newValues` has to name every setting whose value changes, because all settings are
// compared afterwards.
struct ChangeCase {
  const char* name;
  // What is taken away from the project, relative to it ("" for nothing).
  const char* removed;
  // Gives one status for each half of the change, in the order in which `expected` lists them:
  // name before package, server before port.
  std::function<Statuses(const SmallProject&)> change;
  Statuses expected;
  // The settings the change gives new values (the rest keep theirs).
  Values newValues;
  // Further checks of the project after the change.
  std::function<void(const SmallProject&)> check = nullptr;
};

// GoogleTest finds this function by the argument's type and uses it in place of a dump of the
// object's bytes.
void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

// Runs both halves with one call, as the change itself does, and reports them separately. The
// current name goes in too: the Identity case shows it replaced inside a longer text.
Statuses identity(const SmallProject& p, const std::string& name, const std::string& package) {
  IdentityOutcome outcome = changeIdentity(p.layout(), test::u(kAppName), test::u(name), test::u(package));
  return {outcome.name.status, outcome.package.status};
}

Statuses hotUpdate(const SmallProject& p, const std::string& server, const std::string& port) {
  HotUpdateOutcome outcome = changeHotUpdateServer(p.layout(), test::u(server), test::u(port));
  return {outcome.server.status, outcome.port.status};
}

// Turns a change that takes one text value into the function a row needs. The value is captured by
// copy, because the function runs long after the table was built.
template <typename Change>
std::function<Statuses(const SmallProject&)> one(Change change, std::string value) {
  return [change, value](const SmallProject& p) { return Statuses{change(p.layout(), test::u(value)).status}; };
}

// Has its own wrapper because the change takes the current address beside the new one. The row
// passes the address the sample holds, which is the text to be replaced.
std::function<Statuses(const SmallProject&)> registration(std::string current, std::string value) {
  return [current, value](const SmallProject& p) {
    return Statuses{changeRegistrationAddress(p.layout(), test::u(current), test::u(value)).status};
  };
}

// Two overloads let copy() work with either result type: an IconOutcome carries its ChangeOutcome
// one level deeper.
ChangeStatus statusOf(const ChangeOutcome& outcome) { return outcome.status; }
ChangeStatus statusOf(const IconOutcome& outcome) { return outcome.outcome.status; }

// A file picked from outside the project; "" picks one that does not exist.
template <typename Change>
std::function<Statuses(const SmallProject&)> copy(Change change, std::string content) {
  // With empty content no file is written, so the change gets a path to nothing and must report
  // MissingFile. The picked file lies outside the directory whose tree is compared, so writing it
  // does not count as a change to the project.
  return [change, content](const SmallProject& p) {
    const fs::path picked = p.outside() / "picked.bin";
    if (!content.empty()) test::writeRaw(picked, content);
    return Statuses{statusOf(change(p.layout(), test::textPath(picked)))};
  };
}

// Compares each project file byte for byte with the picked one, so it fits only rows whose copy()
// was given content.
std::function<void(const SmallProject&)> holdsPicked(std::vector<ProjectFile> files) {
  return [files](const SmallProject& p) {
    const std::string picked = test::readRaw(p.outside() / "picked.bin");
    for (ProjectFile file : files) EXPECT_EQ(test::readRaw(p.path(file)), picked) << p.path(file);
  };
}

// The four values under a patch address in myupdate.ini.
std::function<void(const SmallProject&)> myUpdateHolds(std::vector<const char16_t*> keys, std::string address) {
  return [keys, address](const SmallProject& p) {
    const IniFile ini = IniFile::load(p.layout().file(ProjectFile::MyUpdateIni));
    const char* suffixes[] = {"myupdate/md5.txt", "myupdate/", "myupdate/libsmd5.txt", "myupdate/"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(test::utf8(ini.value(kIniSection, keys[i])), address + suffixes[i]) << test::utf8(keys[i]);
    }
  };
}

// A half that failed for a missing file did not make it.
std::function<void(const SmallProject&)> stillMissing(ProjectFile file) {
  // Returns a check instead of making it, so a row can name it directly or, as
  // stillMissing(file)(p), run it inside a longer check.
  return [file](const SmallProject& p) { EXPECT_FALSE(fs::exists(p.path(file))) << p.path(file); };
}

const char kIniDirectory[] = "assets/updatebase/ini";
// One picked picture has to arrive in all six places.
const std::vector<ProjectFile> kIcons = {ProjectFile::IconHdpi,  ProjectFile::IconLdpi,   ProjectFile::IconMdpi,
                                         ProjectFile::IconXhdpi, ProjectFile::IconXxhdpi, ProjectFile::IconXxxhdpi};

// Every row gets a fresh project, so rows do not depend on their order. The halves of a change can
// end differently: without strings.xml the name is reported missing while the package still
// changes, and a line break in the server does not hold back the port. A quote in the package,
// however, refuses both halves, though the name alone would be fine.
const ChangeCase kCases[] = {
    // A file the change needs is missing. The INI changes create a missing
    // file, but never its folder: without the folder the write fails.
    {"IdentityWithoutStrings", "res/values/strings.xml",
     [](const SmallProject& p) { return identity(p, "新名字", "com.sample.renamed"); },
     {kMissing, kChangedStatus}, {{Setting::PackageName, "com.sample.renamed"}}, stillMissing(ProjectFile::StringsXml)},
    // The name is the manifest's label: without the manifest neither half can change.
    {"IdentityWithoutManifest", "AndroidManifest.xml",
     [](const SmallProject& p) { return identity(p, "新名字", "com.sample.renamed"); },
     {kMissing, kMissing}, {}, stillMissing(ProjectFile::AndroidManifest)},
    {"IdentityWithoutApktoolDescription", "apktool.yml",
     [](const SmallProject& p) { return identity(p, "新名字", "com.sample.renamed"); },
     {kChangedStatus, kMissing}, {{Setting::AppName, "新名字"}},
     [](const SmallProject& p) {
       // The name half went through, so the comparison of the whole tree is skipped for this row.
       // These checks show instead that the failed package half left no trace: no new apktool.yml
       // and no new package in the manifest.
       stillMissing(ProjectFile::ApktoolYml)(p);
       // The package half failed: the manifest keeps its package.
       EXPECT_NE(test::readRaw(p.path(ProjectFile::AndroidManifest)).find("package=\"com.sample.longcheng\""),
                 std::string::npos);
     }},
    {"HotUpdateWithoutIniFolder", kIniDirectory,
     [](const SmallProject& p) { return hotUpdate(p, "hot.new.cn", "9100"); }, {kWriteFailed, kWriteFailed}, {}},
    {"PatchAddressWithoutIniFolder", kIniDirectory, one(changePatchAddress, "http://patch.new.cn/"),
     {kWriteFailed}, {}},
    {"BackupAddressWithoutIniFolder", kIniDirectory, one(changeBackupAddress, "http://backup.new.cn/"),
     {kWriteFailed}, {}},
    {"BackupIpWithoutIniFolder", kIniDirectory, one(changeBackupIp, "backup.new.cn"), {kWriteFailed}, {}},
    {"VersionWithoutVersionFile", "assets/version.dat", one(changeVersion, "2.0.0"), {kMissing}, {}},
    {"SdkDomainWithoutClass", "smali/com/lh/cn/NdlhAPICreator.smali", one(changeSdkDomain, "sdk.new.cn"),
     {kMissing}, {}},
    {"RegistrationWithoutClass", "smali/com/nd/commplatform/constant/Constant.smali",
     registration(kRegistration, "http://reg.new.cn/"), {kMissing}, {}},
    {"IconWithoutPicture", "", copy(replaceIcon, ""), {kMissing}, {}},
    {"BackgroundWithoutPicture", "", copy(replaceBackground, ""), {kMissing}, {}},
    {"LoginVideoWithoutVideo", "", copy(replaceLoginVideo, ""), {kMissing}, {}},
    // A project without a video of its own: a failed copy makes no folder for one.
    {"LoginVideoWithoutVideoIntoAProjectWithout", "assets/sound", copy(replaceLoginVideo, ""), {kMissing}, {}},

    // A value the file cannot carry: nothing of it is written.
    {"IdentityWithAQuoteInThePackage", "",
     [](const SmallProject& p) { return identity(p, "新名字", "com.sample\"renamed"); }, {kRefused, kRefused}, {}},
    {"HotUpdateWithLineBreaks", "",
     [](const SmallProject& p) { return hotUpdate(p, "hot.new.cn\r\n[Other]", "9100\n"); }, {kRefused, kRefused},
     {}},
    {"HotUpdateWithALineBreakInTheServerOnly", "",
     [](const SmallProject& p) { return hotUpdate(p, "hot.new.cn\nserver1=evil", "9100"); },
     {kRefused, kChangedStatus}, {{Setting::Port, "9100"}}},
    {"PatchAddressWithALineBreak", "", one(changePatchAddress, "http://patch.new.cn/\r\nBinAddress=x"),
     {kRefused}, {}},
    {"BackupAddressWithALineBreak", "", one(changeBackupAddress, "http://backup.new.cn/\n"), {kRefused}, {}},
    {"BackupIpWithALineBreak", "", one(changeBackupIp, "backup.new.cn\rport1=1"), {kRefused}, {}},
    // The domain stands inside a string literal on one line of the class: a
    // line break would end the line inside the literal.
    {"SdkDomainWithALineBreak", "", one(changeSdkDomain, "sdk.new.cn\nsdk2.new.cn"), {kRefused}, {}},

    // Nothing asked.
    {"EmptyVersion", "", one(changeVersion, ""), {ChangeStatus::NothingToChange}, {}},
    {"EmptyVersionWithoutVersionFile", "assets/version.dat", one(changeVersion, ""),
     {ChangeStatus::NothingToChange}, {}},

    // Changes that go through.
    {"Identity", "", [](const SmallProject& p) { return identity(p, "新名字", "com.sample.renamed"); },
     {kChangedStatus, kChangedStatus},
     {{Setting::AppName, "新名字"}, {Setting::PackageName, "com.sample.renamed"}},
     [](const SmallProject& p) {
       // The package must stand in apktool's description as well as in the manifest. The line
       // breaks and the indent in the search text pin down the whole line, so leftovers of an
       // older value behind it would fail.
       const std::string description = test::readRaw(p.path(ProjectFile::ApktoolYml));
       EXPECT_NE(description.find("\n  renameManifestPackage: com.sample.renamed\n"), std::string::npos)
           << description;
       const std::string strings = test::readRaw(p.path(ProjectFile::StringsXml));
       // The name also stands inside a longer text, which must follow it. The second search then
       // makes sure that the old name is left nowhere in the file.
       EXPECT_NE(strings.find("欢迎来到新名字"), std::string::npos) << strings;
       EXPECT_EQ(strings.find(kAppName), std::string::npos) << strings;
     }},
    {"HotUpdate", "", [](const SmallProject& p) { return hotUpdate(p, "hot.new.cn", "9100"); },
     {kChangedStatus, kChangedStatus}, {{Setting::HotUpdateIp, "hot.new.cn"}, {Setting::Port, "9100"}}},
    {"PatchAddress", "", one(changePatchAddress, "http://patch.new.cn/"), {kChangedStatus},
     {{Setting::PatchAddress, "http://patch.new.cn/"}},
     [](const SmallProject& p) {
       // One address ends up in five values of two files: unchanged in BinAddress, and with a path
       // added under the four keys checked next.
       const IniFile ini = IniFile::load(p.layout().file(ProjectFile::AutoUpdateIni));
       EXPECT_EQ(test::utf8(ini.value(kIniSection, u"BinAddress")), "http://patch.new.cn/");
       myUpdateHolds({u"ResAddressMd5", u"ResAddress", u"ResLibAddressMd5", u"ResLibAddress"},
                     "http://patch.new.cn/")(p);
     }},
    {"BackupAddress", "", one(changeBackupAddress, "http://backup.new.cn/"), {kChangedStatus},
     {{Setting::BackupAddress, "http://backup.new.cn/"}},
     [](const SmallProject& p) {
       // The backup address uses keys of its own in the same two files. That the patch address
       // stays as it was is shown by the comparison of all settings.
       const IniFile ini = IniFile::load(p.layout().file(ProjectFile::AutoUpdateIni));
       EXPECT_EQ(test::utf8(ini.value(kIniSection, u"BinDefaultAddress")), "http://backup.new.cn/");
       myUpdateHolds({u"ResDefaultAddressMd5", u"ResDefaultAddress", u"ResDefaultLibAddressMd5",
                      u"ResDefaultLibAddress"},
                     "http://backup.new.cn/")(p);
     }},
    {"BackupIp", "", one(changeBackupIp, "backup.new.cn"), {kChangedStatus},
     {{Setting::BackupIp, "backup.new.cn"}}},
    {"Version", "", one(changeVersion, "2.0.0"), {kChangedStatus}, {{Setting::Version, "2.0.0"}}},
    {"SdkDomain", "", one(changeSdkDomain, "sdk.new.cn"), {kChangedStatus}, {{Setting::SdkDomain, "sdk.new.cn"}},
     [](const SmallProject& p) {
       // The whole class is compared, not only the new line, so damage to any neighbouring line
       // fails the test as well.
       EXPECT_EQ(test::readRaw(p.path(ProjectFile::NdlhApiCreatorSmali)),
                 sdkClassText(741, sample_client::kSdkDomainLine, "    const-string v0, \"sdk.new.cn\""));
     }},
    {"RegistrationAddress", "", registration(kRegistration, "http://reg.new.cn/r"), {kChangedStatus},
     {{Setting::RegistrationAddress, "http://reg.new.cn/r"}},
     [](const SmallProject& p) {
       // Every occurrence, the longer string that holds it too.
       EXPECT_NE(test::readRaw(p.path(ProjectFile::ConstantSmali)).find("\"http://reg.new.cn/r?from=client\""),
                 std::string::npos);
     }},
    {"Icon", "", copy(replaceIcon, "\x89PNG\r\n\x1a\nnew icon"), {kChangedStatus}, {}, holdsPicked(kIcons)},
    {"Background", "", copy(replaceBackground, "\x89PNG\r\n\x1a\nnew background"), {kChangedStatus}, {},
     holdsPicked({ProjectFile::LoadingBackground})},
    {"LoginVideo", "", copy(replaceLoginVideo, "new video"), {kChangedStatus}, {},
     holdsPicked({ProjectFile::LoginVideo})},
    {"LoginVideoIntoAProjectWithout", "assets/sound", copy(replaceLoginVideo, "new video"), {kChangedStatus},
     {{Setting::LoginVideo, "(the project's video)"}}, holdsPicked({ProjectFile::LoginVideo})},
};

class ChangeOutcomeTest : public ::testing::TestWithParam<ChangeCase> {};

// The order matters: first the file is taken away, then the tree and the settings are recorded,
// and only then does the change run. Recorded earlier, the removal itself would look like
// something the change did.
TEST_P(ChangeOutcomeTest, ReportsWhatItDidToTheProject) {
  const ChangeCase& c = GetParam();
  SmallProject project;
  // An empty text has the terminator as its first character, which skips the removal. remove_all
  // returns how many files and folders it deleted; 0 means that the row names a path the project
  // does not have, and the case would prove nothing.
  if (*c.removed) {
    ASSERT_GT(fs::remove_all(project.directory() / c.removed), 0u) << c.removed;
  }
  const TreeContent before = treeContent(project.directory());
  // Starts from the settings as they read with the file already gone, so a value lost through the
  // removal is expected to stay lost.
  ClientSettings expected = readClientSettings(project.layout());
  for (const auto& [setting, value] : c.newValues) {
    // The login video's value is the path of the file inside this test's project, which the table
    // cannot know. The text a row gives for it is therefore not used.
    expected.setValue(setting, setting == Setting::LoginVideo ? project.layout().file(ProjectFile::LoginVideo)
                                                              : test::u(value));
  }

  EXPECT_EQ(c.change(project), c.expected);

  const ClientSettings after = readClientSettings(project.layout());
  EXPECT_EQ(after, expected);
  bool anyChanged = false;
  for (ChangeStatus status : c.expected) anyChanged = anyChanged || status == ChangeStatus::Changed;
  // Equal settings alone would not show a stray or half-written file, so a change without any
  // Changed half has the whole tree compared. One Changed half is enough to skip this.
  if (!anyChanged) {
    EXPECT_EQ(treeDifferences(before, treeContent(project.directory())), "");
  }
  // Rows without a check leave this function empty, and calling an empty std::function throws.
  if (c.check) c.check(project);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangeOutcomeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::core
