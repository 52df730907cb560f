// The changes table: every change has its writer on a tree and its writer in
// place (or the reason why only apktool makes it), checked when the program
// is built; and the outcome of a change names the asset files it wrote, which
// the roads that copy the package store in their entries' places.
#include <gtest/gtest.h>

#include <filesystem>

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
