// Several changes applied together, as a batch variant's change file asks:
// in the changes' order, a pair's missing half kept, every outcome reported.
#include "settings/ChangeSet.h"

#include <gtest/gtest.h>

#include "tests/core/CoreFixture.h"

namespace pendrok::core {
namespace {

using test::u;

// Keeps the order of the outcomes, so that comparing the result checks the order in which the
// changes are reported as well.
std::vector<Setting> settingsOf(const ChangeSetOutcome& outcome) {
  std::vector<Setting> settings;
  for (const AppliedChange& change : outcome.changes) settings.push_back(change.setting);
  return settings;
}

TEST(ApplyChangeSet, KeepsTheCurrentValueOfAPairsMissingHalf) {
  SmallProject project;
  const ClientSettings before = readClientSettings(project.layout());
  ChangeSet set;
  // Asks for one half of each of two pairs, and for the later pair first.
  set.ask(Setting::Port, u"7001");
  set.ask(Setting::PackageName, u"com.example.half");

  const ChangeSetOutcome outcome = applyChangeSet(project.layout(), before, set);

  EXPECT_TRUE(outcome.succeeded());
  // Two asked settings give four outcomes: the package brings the name along and the port brings
  // the server, each with its value from `before`. The identity pair comes first although the port
  // was asked first.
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
  // The settings are asked out of order on purpose, with the one that must fail at the front.
  set.ask(Setting::LoginVideo, test::textPath(project.outside() / "missing.mp4"));
  set.ask(Setting::RegistrationAddress, u"http://reg.example.com/new");
  set.ask(Setting::AppName, u"新名字");
  set.ask(Setting::Version, u"");  // nothing to change

  const ChangeSetOutcome outcome = applyChangeSet(project.layout(), before, set);

  // Four asked settings give five outcomes, because the name brings the package along. This has to
  // be an ASSERT: the lines below index up to 4.
  ASSERT_EQ(settingsOf(outcome), (std::vector<Setting>{Setting::AppName, Setting::PackageName, Setting::Version,
                                                       Setting::RegistrationAddress, Setting::LoginVideo}));
  EXPECT_TRUE(outcome.changes[0].outcome.changed());
  EXPECT_EQ(outcome.changes[2].outcome.status, ChangeStatus::NothingToChange);
  EXPECT_TRUE(outcome.changes[3].outcome.changed());
  EXPECT_EQ(outcome.changes[4].outcome.status, ChangeStatus::MissingFile);
  EXPECT_FALSE(outcome.succeeded());
  // One failure makes the set as a whole unsuccessful, but the changes that went through stay in
  // the project; nothing is rolled back.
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
  // With no outcome at all there is no failure, so an empty set counts as succeeded.
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(treeDifferences(before, treeContent(project.directory())), "");
}

}  // namespace
}  // namespace pendrok::core

namespace pendrok::core {
namespace {

// The changes that the road without apktool may take: each one alone, run on
// a project, writes under assets/ exactly when it is said to, and a set is
// assets-only when every asked change is (and at least one is asked).
TEST(ChangesOnlyAssets, EveryChangeWritesOutsideAssetsExactlyWhenItIsSaidTo) {
  // Going through the settings table means that a newly added setting is tested without a change
  // here. Each one gets its own project, so no earlier change can hide in the comparison.
  for (const SettingInfo& info : settingsTable()) {
    SmallProject project;
    const std::filesystem::path picked = project.outside() / (info.kind == SettingKind::Video ? "new.mp4" : "new.png");
    std::filesystem::create_directories(project.outside());
    test::writeRaw(picked, info.kind == SettingKind::Video ? std::string("new video") : std::string("\x89PNG\r\n\x1a\nnew picture"));
    ChangeSet set;
    // The values must differ from what the sample project holds, or no file would change and the
    // check of `anyChange` would fail. The port gets a number, the other text settings a host
    // name.
    const Text text = info.setting == Setting::Port ? Text(u"7001") : Text(u"changed.example.com");
    set.ask(info.setting, info.kind == SettingKind::Text ? text : test::textPath(picked));
    const TreeContent before = treeContent(project.directory());
    const ChangeSetOutcome outcome = applyChangeSet(project.layout(), readClientSettings(project.layout()), set);
    ASSERT_TRUE(outcome.succeeded()) << info.key;
    const TreeContent after = treeContent(project.directory());
    bool outsideAssets = false;
    bool anyChange = false;
    for (const auto& [path, content] : after) {
      const auto old = before.find(path);
      if (old != before.end() && old->second == content) continue;
      anyChange = true;
      if (!path.starts_with("assets/")) outsideAssets = true;
    }
    // A deleted file is not in `after`, so the first loop cannot see it; this one looks from the
    // other side.
    for (const auto& [path, content] : before) {
      if (!after.contains(path)) outsideAssets = outsideAssets || !path.starts_with("assets/");
    }
    EXPECT_TRUE(anyChange) << info.key;
    // Both answers, for the change and for a set that asks only for it, must agree with what was
    // seen on disk.
    EXPECT_EQ(writesOnlyAssets(info.change), !outsideAssets) << info.key;
    EXPECT_EQ(changesOnlyAssets(set), !outsideAssets) << info.key;
  }
}

TEST(ChangesOnlyAssets, ASetIsAssetsOnlyWhenEveryAskedChangeIs) {
  struct Case {
    std::vector<Setting> asked;
    bool assetsOnly;
  };
  // The empty set is the special case: "every asked change" would hold for it, yet the answer must
  // be false. Otherwise a single setting outside assets decides, as AppName does beside Version.
  const Case cases[] = {
      {{}, false},
      {{Setting::HotUpdateIp}, true},
      {{Setting::Port, Setting::Version, Setting::LoginVideo, Setting::BackupIp}, true},
      {{Setting::PatchAddress, Setting::BackupAddress}, true},
      {{Setting::Version, Setting::AppName}, false},
      {{Setting::HotUpdateIp, Setting::SdkDomain}, false},
      {{Setting::LoginVideo, Setting::Background}, false},
      {{Setting::PackageName}, false},
      {{Setting::RegistrationAddress, Setting::Port}, false},
      {{Setting::Icon}, false},
  };
  for (const Case& each : cases) {
    ChangeSet set;
    std::string what;
    for (Setting setting : each.asked) {
      // The set is never applied, so "x" will do as the value even for a picture or a video; only
      // which settings are asked matters.
      set.ask(setting, u"x");
      what += std::string(settingInfo(setting).key) + " ";
    }
    EXPECT_EQ(changesOnlyAssets(set), each.assetsOnly) << what;
  }
}

}  // namespace
}  // namespace pendrok::core
