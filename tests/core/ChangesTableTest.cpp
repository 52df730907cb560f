// The changes table: every change has its writer on a tree and its writer in
// place (or the reason why only apktool makes it), checked when the program
// is built; and the outcome of a change names the asset files it wrote, which
// the roads that copy the package store in their entries' places.
#include <gtest/gtest.h>

#include <filesystem>

#include "road/RoadChoice.h"
#include "settings/ChangeSet.h"
#include "settings/SettingsTable.h"
#include "tests/core/CoreFixture.h"

namespace pendrok::core {
namespace {

using test::u;

// The check that stops the build, on tables with one fault planted each.
constexpr std::array<ChangeInfo, kSettingChangeCount> planted(std::size_t row, int fault) {
  std::array<ChangeInfo, kSettingChangeCount> rows = kChangesTable;
  switch (fault) {
    case 0:  // no writer in place, and no reason why
      rows[row].inPlace = InPlaceWriter::ApktoolOnly;
      break;
    case 1:  // no writer on a tree
      rows[row].onTree = nullptr;
      break;
    case 2:  // a change outside assets said to be made by the asset files' writer
      rows[row].inPlace = InPlaceWriter::AssetFiles;
      break;
    case 3:  // out of order
      rows[row].change = static_cast<SettingChange>((row + 1) % kSettingChangeCount);
      break;
    case 4:  // a reason given for a change that has its writer in place
      rows[row].apktoolOnly = u"planted";
      break;
    default:
      break;
  }
  return rows;
}

static_assert(changesTableIsWellFormed(kChangesTable));
static_assert(!changesTableIsWellFormed(planted(static_cast<std::size_t>(SettingChange::LoginVideo), 0)));
static_assert(!changesTableIsWellFormed(planted(static_cast<std::size_t>(SettingChange::Identity), 0)));
static_assert(!changesTableIsWellFormed(planted(static_cast<std::size_t>(SettingChange::Version), 1)));
static_assert(!changesTableIsWellFormed(planted(static_cast<std::size_t>(SettingChange::Icon), 2)));
static_assert(!changesTableIsWellFormed(planted(static_cast<std::size_t>(SettingChange::SdkDomain), 3)));
static_assert(!changesTableIsWellFormed(planted(static_cast<std::size_t>(SettingChange::BackupIp), 4)));

TEST(ChangesTable, AnApktoolOnlyRowWithItsReasonIsWellFormed) {
  std::array<ChangeInfo, kSettingChangeCount> rows = kChangesTable;
  rows[static_cast<std::size_t>(SettingChange::Background)].inPlace = InPlaceWriter::ApktoolOnly;
  rows[static_cast<std::size_t>(SettingChange::Background)].apktoolOnly = u"planted";
  EXPECT_TRUE(changesTableIsWellFormed(rows));
}

TEST(ChangesTable, AChangeOfAssetsAloneIsMadeInPlaceByItsWriterOnATree) {
  for (const ChangeInfo& row : kChangesTable) {
    EXPECT_EQ(row.inPlace == InPlaceWriter::AssetFiles, writesOnlyAssets(row.change));
    EXPECT_EQ(assetFilesWrittenBy(row.change).empty(), !writesOnlyAssets(row.change));
  }
}

// The one chooser of the road follows the rows: assets alone, in place, or
// apktool only with the row's reason.
TEST(RoadChoice, FollowsTheRowsOfTheAskedChanges) {
  std::array<ChangeInfo, kSettingChangeCount> apktoolOnlyIcon = kChangesTable;
  apktoolOnlyIcon[static_cast<std::size_t>(SettingChange::Icon)].inPlace = InPlaceWriter::ApktoolOnly;
  apktoolOnlyIcon[static_cast<std::size_t>(SettingChange::Icon)].apktoolOnly = u"图标只能由apktool修改";
  struct Case {
    const char* what;
    std::vector<Setting> asked;
    RoadSource source;
    const std::array<ChangeInfo, kSettingChangeCount>* rows;
    std::vector<Road> roads;
    TextView why;
  };
  const std::vector<Case> cases = {
      {"assets alone", {Setting::BackupIp, Setting::LoginVideo}, RoadSource::Package, &kChangesTable,
       {Road::AssetsOnly, Road::Apktool}, {}},
      {"assets and the name", {Setting::Port, Setting::AppName}, RoadSource::Package, &kChangesTable,
       {Road::InPlace, Road::Apktool}, {}},
      {"code, in a package", {Setting::SdkDomain}, RoadSource::Package, &kChangesTable,
       {Road::InPlace, Road::Apktool}, {}},
      {"code, in a project", {Setting::SdkDomain, Setting::Icon}, RoadSource::UnpackedProject, &kChangesTable,
       {Road::Apktool}, {}},
      {"the icon, in a project", {Setting::Icon}, RoadSource::UnpackedProject, &kChangesTable,
       {Road::InPlace, Road::Apktool}, {}},
      {"a row of apktool only", {Setting::Version, Setting::Icon}, RoadSource::Package, &apktoolOnlyIcon,
       {Road::Apktool}, u"图标只能由apktool修改"},
      {"that row not asked", {Setting::Version, Setting::AppName}, RoadSource::Package, &apktoolOnlyIcon,
       {Road::InPlace, Road::Apktool}, {}},
  };
  for (const Case& each : cases) {
    ChangeSet set;
    for (const Setting setting : each.asked) set.ask(setting, u"x");
    const RoadChoice choice = chooseRoads(set, each.source, *each.rows);
    EXPECT_EQ(choice.roads, each.roads) << each.what;
    EXPECT_EQ(Text(choice.apktoolOnly), Text(each.why)) << each.what;
  }
}

TEST(RoadChoice, LogsTheReasonOfARowOfApktoolOnly) {
  std::array<ChangeInfo, kSettingChangeCount> rows = kChangesTable;
  rows[static_cast<std::size_t>(SettingChange::Version)].inPlace = InPlaceWriter::ApktoolOnly;
  rows[static_cast<std::size_t>(SettingChange::Version)].apktoolOnly = u"原因";
  ChangeSet set;
  set.ask(Setting::Version, u"2");
  set.ask(Setting::AppName, u"名字");
  RecordingLog log;
  logApktoolOnly(log, chooseRoads(set, RoadSource::Package, rows));
  logApktoolOnly(log, chooseRoads(set));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, u"\r\n无法直接修改安装包：原因，改用apktool\r\n");
}

std::vector<ProjectFile> writtenBy(const ChangeSetOutcome& outcome, Setting setting) {
  for (const AppliedChange& change : outcome.changes) {
    if (change.setting == setting) return change.written;
  }
  return {{ProjectFile::ApktoolYml}};  // not applied: never what a test expects
}

TEST(ChangesTable, AChangesOutcomeNamesTheAssetFilesItWrote) {
  SmallProject project;
  const ClientSettings before = readClientSettings(project.layout());
  ChangeSet set;
  set.ask(Setting::BackupIp, u"10.0.0.9");
  set.ask(Setting::PatchAddress, u"http://patch.example.com/");
  set.ask(Setting::Version, u"");  // nothing to change: nothing written
  set.ask(Setting::AppName, u"新名字");

  const ChangeSetOutcome outcome = applyChangeSet(project.layout(), before, set);

  ASSERT_TRUE(outcome.succeeded());
  EXPECT_EQ(writtenBy(outcome, Setting::BackupIp), std::vector<ProjectFile>{ProjectFile::AutoUpdateIni});
  EXPECT_EQ(writtenBy(outcome, Setting::PatchAddress),
            (std::vector<ProjectFile>{ProjectFile::AutoUpdateIni, ProjectFile::MyUpdateIni}));
  EXPECT_TRUE(writtenBy(outcome, Setting::Version).empty());
  EXPECT_TRUE(writtenBy(outcome, Setting::AppName).empty());  // the resources: found through them
  EXPECT_EQ(outcome.writtenAssetFiles(),
            (std::vector<ProjectFile>{ProjectFile::AutoUpdateIni, ProjectFile::MyUpdateIni}));
  EXPECT_EQ(readClientSettings(project.layout()).value(Setting::BackupIp), u"10.0.0.9");
}

TEST(ChangesTable, AFailedChangeNamesNoFile) {
  SmallProject project;
  // A directory where the INI file belongs: it cannot be read, nor written.
  std::filesystem::remove(project.path(ProjectFile::AutoUpdateIni));
  std::filesystem::create_directory(project.path(ProjectFile::AutoUpdateIni));
  ChangeSet set;
  set.ask(Setting::BackupIp, u"10.0.0.9");
  set.ask(Setting::LoginVideo, test::textPath(project.outside() / "missing.mp4"));

  const ChangeSetOutcome outcome = applyChangeSet(project.layout(), readClientSettings(project.layout()), set);

  EXPECT_EQ(outcome.changes.at(0).outcome.status, ChangeStatus::MissingFile);
  EXPECT_EQ(outcome.changes.at(1).outcome.status, ChangeStatus::MissingFile);
  EXPECT_TRUE(outcome.writtenAssetFiles().empty());
  EXPECT_TRUE(std::filesystem::is_directory(project.path(ProjectFile::AutoUpdateIni)));
}

}  // namespace
}  // namespace pendrok::core
