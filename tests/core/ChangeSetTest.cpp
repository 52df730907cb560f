// Several changes applied together, as a batch variant's change file asks:
// in the changes' order, a pair's missing half kept, every outcome reported.
#include "settings/ChangeSet.h"

#include <gtest/gtest.h>

#include "tests/core/CoreFixture.h"

namespace pendrok::core {
namespace {

using test::u;

std::vector<Setting> settingsOf(const ChangeSetOutcome& outcome) {
  std::vector<Setting> settings;
  for (const AppliedChange& change : outcome.changes) settings.push_back(change.setting);
  return settings;
}

TEST(ApplyChangeSet, KeepsTheCurrentValueOfAPairsMissingHalf) {
  SmallProject project;
  const ClientSettings before = readClientSettings(project.layout());
  ChangeSet set;
  set.ask(Setting::Port, u"7001");
  set.ask(Setting::PackageName, u"com.example.half");

  const ChangeSetOutcome outcome = applyChangeSet(project.layout(), before, set);

  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(settingsOf(outcome), (std::vector<Setting>{Setting::AppName, Setting::PackageName,
                                                       Setting::HotUpdateIp, Setting::Port}));
  ClientSettings expected = before;
  expected.setValue(Setting::PackageName, u"com.example.half");
  expected.setValue(Setting::Port, u"7001");
  EXPECT_EQ(readClientSettings(project.layout()), expected);
}

TEST(ApplyChangeSet, RunsEveryAskedChangeInTheChangesOrderAndReportsEachFailure) {
  SmallProject project;
  const ClientSettings before = readClientSettings(project.layout());
  ChangeSet set;
  set.ask(Setting::LoginVideo, test::textPath(project.outside() / "missing.mp4"));
  set.ask(Setting::RegistrationAddress, u"http://reg.example.com/new");
  set.ask(Setting::AppName, u"新名字");
  set.ask(Setting::Version, u"");  // nothing to change

  const ChangeSetOutcome outcome = applyChangeSet(project.layout(), before, set);

  ASSERT_EQ(settingsOf(outcome), (std::vector<Setting>{Setting::AppName, Setting::PackageName, Setting::Version,
                                                       Setting::RegistrationAddress, Setting::LoginVideo}));
  EXPECT_TRUE(outcome.changes[0].outcome.changed());
  EXPECT_EQ(outcome.changes[2].outcome.status, ChangeStatus::NothingToChange);
  EXPECT_TRUE(outcome.changes[3].outcome.changed());
  EXPECT_EQ(outcome.changes[4].outcome.status, ChangeStatus::MissingFile);
  EXPECT_FALSE(outcome.succeeded());
  const ClientSettings after = readClientSettings(project.layout());
  EXPECT_EQ(after.value(Setting::AppName), u"新名字");
  EXPECT_EQ(after.value(Setting::RegistrationAddress), u"http://reg.example.com/new");
  EXPECT_EQ(after.value(Setting::Version), before.value(Setting::Version));
}

TEST(ApplyChangeSet, AnEmptySetChangesNothing) {
  SmallProject project;
  const TreeContent before = treeContent(project.directory());
  const ChangeSetOutcome outcome = applyChangeSet(project.layout(), readClientSettings(project.layout()), {});
  EXPECT_TRUE(outcome.changes.empty());
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(treeDifferences(before, treeContent(project.directory())), "");
}

}  // namespace
}  // namespace pendrok::core
