// The reader of split sets, on the sample client as a store delivers it
// (aapt2's splits, signed by apksigner, packed as .xapk, .apks, .apkm and a
// folder) and on sets damaged one way each: a sound set is read the same
// whatever its container, and whether its parts are taken out or read where
// they lie, and a set that is no one client is refused with its reason,
// the same either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/workspace/ZipFixture.h"
#include "package/SplitSet.h"
#include "package/ZipArchive.h"

namespace pendrok {
namespace {

// Root of the fixtures, fixed at build time by PENDROK_SPLIT_SET_DIR. Its "folder" holds the
// packages as separate files, which the tests use as the reference for what a container's parts
// must contain; "damaged" holds the sets to be refused. The tests read from here and write to a
// TempDir, because the same fixtures serve several tests.
const std::filesystem::path kSetDirectory = PENDROK_SPLIT_SET_DIR;
const Text kPackage = u"com.sample.longcheng";

// One sound fixture. `name` becomes the suffix of the test's name, `path` is relative to
// kSetDirectory, and `entries` is compared by index, so it must stand in the order in which
// openSplitSet returns the splits.
struct SoundSet {
  const char* name;
  const char* path;
  SplitSetKind kind;
  std::vector<std::string> entries;  // base first
};

class SoundSplitSet : public ::testing::TestWithParam<SoundSet> {};

TEST_P(SoundSplitSet, IsReadWithEverySplitFromItsManifest) {
  const SoundSet& expected = GetParam();
  test::TempDir work;
  Text why;
  // Without a SplitSetParts argument the parts of a container are taken out, here into "parts"
  // under the temporary folder.
  const std::optional<SplitSet> set =
      openSplitSet(test::textPath(kSetDirectory / expected.path), work.file("parts"), why);
  ASSERT_TRUE(set) << test::utf8(why);
  EXPECT_EQ(set->kind, expected.kind);
  ASSERT_EQ(set->splits.size(), expected.entries.size());
  for (std::size_t i = 0; i < expected.entries.size(); ++i) {
    const SplitPackage& split = set->splits[i];
    EXPECT_EQ(split.entry, expected.entries[i]);
    EXPECT_EQ(split.package, kPackage);
    EXPECT_EQ(split.versionCode, 105u);
    EXPECT_EQ(split.isBase(), i == 0) << split.entry;
    // Every split is the very package the store shipped, byte for byte.
    std::string original = expected.entries[i];
    // An .xapk names its packages differently from the reference folder: com.sample.longcheng.apk
    // at index 0 is compared with base.apk, and config.fr.apk at index 1 with split_config.fr.apk.
    // The other kinds use the folder's names as they are.
    if (expected.kind == SplitSetKind::Xapk) original = i == 0 ? "base.apk" : "split_" + original;
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole packages, as EXPECT_EQ
    // would.
    EXPECT_TRUE(test::readRaw(test::fsPath(split.path)) == test::readRaw(kSetDirectory / "folder" / original))
        << split.entry << " is not the store's " << original;
  }
  EXPECT_TRUE(set->base().splitRequired);
  // Sorted, because the containers and the folder list their splits in different orders. The
  // expected names also differ from the file names: config.zh.apk declares config.zh_rTW, and
  // config.xxhdpi.apk declares config.xxhdpi_xxxhdpi, so a name derived from the file would fail
  // here. The empty name is the base's.
  std::vector<Text> names;
  for (const SplitPackage& split : set->splits) names.push_back(split.split);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<Text>{u"", u"config.fr", u"config.xxhdpi_xxxhdpi", u"config.zh_rTW"}));
  if (expected.kind == SplitSetKind::Xapk) {
    ASSERT_EQ(set->expansions.size(), 1u);
    const ExpansionFile& obb = set->expansions.front();
    EXPECT_EQ(obb.entry, "Android/obb/com.sample.longcheng/main.105.com.sample.longcheng.obb");
    EXPECT_EQ(obb.kind, "main");
    EXPECT_EQ(obb.versionCode, 105u);
    EXPECT_EQ(obb.package, kPackage);
    EXPECT_TRUE(test::readRaw(test::fsPath(obb.path)) == test::readRaw(kSetDirectory / "expansion.obb"));
    EXPECT_NE(set->manifestJson.find("\"package_name\""), std::string::npos);
  } else {
    EXPECT_TRUE(set->expansions.empty());
  }
  // The parts of a container lie in the work folder; a folder's where they are.
  for (const SplitPackage& split : set->splits) {
    // A prefix test: position 0 means that the path begins with the temporary folder's path.
    const bool inWork = test::utf8(split.path).find(test::utf8(work.text())) == 0;
    EXPECT_EQ(inWork, expected.kind != SplitSetKind::Folder) << split.entry;
  }
}

// The order of the .apks and .apkm fixtures, with zh before xxhdpi; the folder, sorted by name,
// has them the other way round. This must stay defined above kSoundSets, which copies it during
// static initialization, and its names must exist in "folder", where remadeApks reads them.
const std::vector<std::string> kPlainEntries = {"base.apk", "split_config.fr.apk", "split_config.zh.apk",
                                                "split_config.xxhdpi.apk"};
const SoundSet kSoundSets[] = {
    SoundSet{"Xapk", "client.xapk", SplitSetKind::Xapk,
             {"com.sample.longcheng.apk", "config.fr.apk", "config.zh.apk", "config.xxhdpi.apk"}},
    SoundSet{"Apks", "client.apks", SplitSetKind::Apks, kPlainEntries},
    SoundSet{"Apkm", "client.apkm", SplitSetKind::Apkm, kPlainEntries},
    // A folder's splits in the order of their names.
    SoundSet{"Folder", "folder", SplitSetKind::Folder,
             {"base.apk", "split_config.fr.apk", "split_config.xxhdpi.apk", "split_config.zh.apk"}}};

INSTANTIATE_TEST_SUITE_P(Kinds, SoundSplitSet, ::testing::ValuesIn(kSoundSets),
                         [](const auto& info) { return std::string(info.param.name); });

// The bytes of a window of a file, read apart from the code under test.
std::string bytesAt(const Text& path, const std::optional<FileWindow>& window) {
  const std::string whole = test::readRaw(test::fsPath(path));
  return window ? whole.substr(window->offset, window->length) : whole;
}

class SoundSplitSetInPlace : public ::testing::TestWithParam<SoundSet> {};

TEST_P(SoundSplitSetInPlace, IsReadAsTakenOutWithItsStoredPartsWhereTheyLie) {
  const SoundSet& expected = GetParam();
  const Text path = test::textPath(kSetDirectory / expected.path);
  test::TempDir work;
  Text why;
  // The set is read twice, into two folders, so that the emptiness check on "parts" at the end
  // sees just what the in-place reading wrote.
  const std::optional<SplitSet> taken = openSplitSet(path, work.file("taken"), why);
  ASSERT_TRUE(taken) << test::utf8(why);
  const std::optional<SplitSet> set = openSplitSet(path, work.file("parts"), why, SplitSetParts::WhereTheyLie);
  ASSERT_TRUE(set) << test::utf8(why);
  EXPECT_EQ(set->kind, taken->kind);
  EXPECT_EQ(set->manifestJson, taken->manifestJson);
  ASSERT_EQ(set->splits.size(), taken->splits.size());
  const bool container = expected.kind != SplitSetKind::Folder;
  for (std::size_t i = 0; i < set->splits.size(); ++i) {
    const SplitPackage& split = set->splits[i];
    const SplitPackage& out = taken->splits[i];
    SCOPED_TRACE(split.entry);
    EXPECT_EQ(split.entry, out.entry);
    EXPECT_EQ(split.split, out.split);
    EXPECT_EQ(split.package, out.package);
    EXPECT_EQ(split.versionCode, out.versionCode);
    EXPECT_EQ(split.splitRequired, out.splitRequired);
    EXPECT_EQ(split.splitTypes, out.splitTypes);
    // A container's split is its entry's data in the container, byte for byte the package taken out.
    EXPECT_EQ(split.window.has_value(), container);
    if (container) {
      EXPECT_EQ(split.path, path);
    }
    EXPECT_TRUE(bytesAt(split.path, split.window) == test::readRaw(test::fsPath(out.path)));
    ZipOutcome zip;
    // Opens the split as an archive through its window in the container, then the copy taken out,
    // and compares them entry by entry. Equal names and CRCs compare the two listings;
    // checkContent goes further and requires each entry's data to be right when read through the
    // window.
    const std::optional<ZipArchive> inside = ZipArchive::open(split.place(), zip);
    ASSERT_TRUE(inside) << test::utf8(describeZipOutcome(zip));
    const std::optional<ZipArchive> outside = ZipArchive::open(out.path, zip);
    ASSERT_TRUE(outside);
    ASSERT_EQ(inside->entries().size(), outside->entries().size());
    for (std::size_t e = 0; e < inside->entries().size(); ++e) {
      EXPECT_EQ(inside->entries()[e].name, outside->entries()[e].name);
      EXPECT_EQ(inside->entries()[e].crc32, outside->entries()[e].crc32);
      EXPECT_TRUE(inside->checkContent(inside->entries()[e]).ok()) << inside->entries()[e].name;
    }
  }
  ASSERT_EQ(set->expansions.size(), taken->expansions.size());
  // Runs for the .xapk alone, since the other kinds have no expansions. The file's path must be
  // the container itself, with the window marking the expansion's bytes.
  for (const ExpansionFile& obb : set->expansions) {
    EXPECT_EQ(obb.path, path);
    EXPECT_TRUE(bytesAt(obb.path, obb.window) == test::readRaw(kSetDirectory / "expansion.obb"));
  }
  // Nothing was taken out: every part the fixtures' containers hold is stored.
  if (container) {
    // is_empty throws when the path does not exist, so this also relies on openSplitSet having
    // created the folder, even with nothing to put in it.
    EXPECT_TRUE(std::filesystem::is_empty(work.path() / "parts"));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoundSplitSetInPlace, ::testing::ValuesIn(kSoundSets),
                         [](const auto& info) { return std::string(info.param.name); });

// The fixture's .apks made again with ZipFixture, one split as `change` has it.
std::string remadeApks(void (*change)(test::FixtureEntry& entry)) {
  std::vector<test::FixtureEntry> entries;
  for (const std::string& name : kPlainEntries) {
    test::FixtureEntry entry;
    entry.name = name;
    entry.content = test::readRaw(kSetDirectory / "folder" / name);
    if (name == "split_config.fr.apk") change(entry);
    entries.push_back(entry);
  }
  return test::buildZip(entries).bytes;
}

TEST(SplitSetInPlace, ACompressedSplitIsTakenOutTheStoredOnesStayInTheContainer) {
  test::TempDir work;
  // Deflated data is not the package's own bytes, so no window of the container can stand for this
  // split and it has to be unpacked to a file. The other three keep their window and the
  // container's path.
  test::writeRaw(work.path() / "set.apks", remadeApks([](test::FixtureEntry& entry) { entry.deflated = true; }));
  Text why;
  const std::optional<SplitSet> set =
      openSplitSet(work.file("set.apks"), work.file("parts"), why, SplitSetParts::WhereTheyLie);
  ASSERT_TRUE(set) << test::utf8(why);
  for (const SplitPackage& split : set->splits) {
    SCOPED_TRACE(split.entry);
    const bool deflated = split.entry == "split_config.fr.apk";
    EXPECT_EQ(split.window.has_value(), !deflated);
    EXPECT_EQ(split.path == work.file("set.apks"), !deflated);
    EXPECT_TRUE(bytesAt(split.path, split.window) == test::readRaw(kSetDirectory / "folder" / split.entry));
  }
}

TEST(SplitSetInPlace, AStoredSplitWhoseBytesAreNotItsChecksumsIsRefusedAsWhenTakenOut) {
  test::TempDir work;
  std::string apks = remadeApks([](test::FixtureEntry&) {});
  // The split is stored, so its bytes appear unchanged in the container and a plain search finds
  // where they begin.
  const std::size_t at = apks.find(test::readRaw(kSetDirectory / "folder" / "split_config.fr.apk"));
  // Must stop the test before the next line: npos + 4000 wraps round to 3999, which would damage
  // some other byte of the container.
  ASSERT_NE(at, std::string::npos);
  // Flipping a bit changes the byte whatever its value was, which writing a fixed value would not
  // guarantee.
  apks[at + 4000] ^= 0x01;  // inside one of its entries, whose own records stay sound
  test::writeRaw(work.path() / "set.apks", apks);
  Text taken;
  EXPECT_FALSE(openSplitSet(work.file("set.apks"), work.file("taken"), taken));
  Text inPlace;
  EXPECT_FALSE(openSplitSet(work.file("set.apks"), work.file("parts"), inPlace, SplitSetParts::WhereTheyLie));
  EXPECT_NE(test::utf8(inPlace).find("无法取出 split_config.fr.apk"), std::string::npos) << test::utf8(inPlace);
  EXPECT_NE(test::utf8(inPlace).find("CRC-32"), std::string::npos) << test::utf8(inPlace);
  // The in-place reading has to check the stored bytes itself and report the same text, although
  // it has no copy to make.
  EXPECT_EQ(inPlace, taken);
}

struct DamagedSet {
  const char* file;
  const char* reason;  // a part of the refusal
};

class DamagedSplitSet : public ::testing::TestWithParam<DamagedSet> {};

TEST_P(DamagedSplitSet, IsRefusedWithItsReason) {
  const DamagedSet& damaged = GetParam();
  const std::filesystem::path path = kSetDirectory / "damaged" / damaged.file;
  // Read before the call, so that the last check can show that a refusal leaves the input file
  // unchanged.
  const std::string before = test::readRaw(path);
  test::TempDir work;
  Text why;
  EXPECT_FALSE(openSplitSet(test::textPath(path), work.file("parts"), why));
  EXPECT_NE(test::utf8(why).find(damaged.reason), std::string::npos) << test::utf8(why);
  EXPECT_EQ(test::readRaw(path), before);
}

// The same set read where its parts lie: the same refusal, word for word.
class DamagedSplitSetInPlace : public ::testing::TestWithParam<DamagedSet> {};

// Compares the two refusals with each other and leaves the expected wording to DamagedSplitSet,
// which runs on the same list.
TEST_P(DamagedSplitSetInPlace, IsRefusedWithTheReasonOfTakingItsPartsOut) {
  const std::filesystem::path path = kSetDirectory / "damaged" / GetParam().file;
  const std::string before = test::readRaw(path);
  test::TempDir work;
  Text taken;
  EXPECT_FALSE(openSplitSet(test::textPath(path), work.file("taken"), taken));
  Text why;
  EXPECT_FALSE(openSplitSet(test::textPath(path), work.file("parts"), why, SplitSetParts::WhereTheyLie));
  EXPECT_EQ(test::utf8(why), test::utf8(taken));
  EXPECT_EQ(test::readRaw(path), before);
}

// Both damaged suites run over this list. A reason is a fragment of the message, with the values
// in conflict where there are some: mixed-versions.apks must name both 106 and 105. File names
// must still differ after damagedName has replaced their punctuation, because they become test
// names.
const DamagedSet kDamagedSets[] = {DamagedSet{"no-base.apks", "缺少基础包"},
                      DamagedSet{"two-bases.apks", "有多个基础包"},
                      DamagedSet{"base-only.apks", "基础包要求分包"},
                      DamagedSet{"mixed-versions.apks", "的版本 106 与基础包的 105 不同"},
                      DamagedSet{"mixed-packages.apks", "的包名 com.other.game 与基础包的 com.sample.longcheng 不同"},
                      DamagedSet{"same-split-twice.apks", "分包 config.fr 出现了两次"},
                      DamagedSet{"single-package.apks", "这是单个安装包"},
                      DamagedSet{"no-package.apks", "其中没有安装包"},
                      DamagedSet{"damaged-split.apks", "分包 split_config.broken.apk 无法读取"},
                      DamagedSet{"wrong-package-in-json.xapk", "manifest.json 的包名 com.other.game"},
                      DamagedSet{"wrong-version-in-json.xapk", "manifest.json 的 version_code 999"},
                      DamagedSet{"listed-split-missing.xapk", "manifest.json 列出的 config.fr.apk 不在安装包中"},
                      DamagedSet{"json-not-json.xapk", "manifest.json 不是有效的 JSON"},
                      DamagedSet{"no-json.xapk", "没有 manifest.json"},
                      DamagedSet{"foreign-expansion.xapk", "不属于 com.sample.longcheng"},
                      DamagedSet{"truncated.xapk", "无法读取"}};

std::string damagedName(const ::testing::TestParamInfo<DamagedSet>& info) {
  std::string name;
  // Test names may not contain dashes or dots, so no-base.apks becomes no_base_apks. The cast is
  // needed because isalnum is undefined for negative char values.
  for (const char c : std::string(info.param.file)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedSplitSet, ::testing::ValuesIn(kDamagedSets), damagedName);
INSTANTIATE_TEST_SUITE_P(Faults, DamagedSplitSetInPlace, ::testing::ValuesIn(kDamagedSets), damagedName);

TEST(SplitSetKind, IsTheContainersOrAFolder) {
  test::TempDir directory;
  EXPECT_EQ(splitSetKindOf(directory.text()), SplitSetKind::Folder);
  // The extension is matched without regard to case. A single .apk is no set, and a file called
  // just "xapk" has no extension, so both give no kind.
  EXPECT_EQ(splitSetKindOf(u"/x/Game.XAPK"), SplitSetKind::Xapk);
  EXPECT_EQ(splitSetKindOf(u"/x/game.apks"), SplitSetKind::Apks);
  EXPECT_EQ(splitSetKindOf(u"/x/game.apkm"), SplitSetKind::Apkm);
  EXPECT_FALSE(splitSetKindOf(u"/x/game.apk"));
  EXPECT_FALSE(splitSetKindOf(u"/x/xapk"));
}

TEST(SplitSetProblem, NamesTheFeatureSplitAConfigurationServesAndTheSplitTypesTheBaseRequires) {
  // Built in memory, because splitSetProblem judges the fields of the set and needs no files. An
  // empty text means that it found no problem.
  SplitSet set;
  SplitPackage base;
  base.entry = "base.apk";
  base.package = kPackage;
  base.versionCode = 7;
  base.requiredSplitTypes = u"language__,density__";
  SplitPackage language = base;
  language.entry = "split_config.fr.apk";
  language.split = u"config.fr";
  // The copy took over the base's requirements along with its package and version 7. They are
  // cleared here, before `density` is copied from `language`, so that the base alone requires
  // split types.
  language.requiredSplitTypes.clear();
  language.splitTypes = u"language__";
  SplitPackage density = language;
  density.entry = "split_config.xxhdpi.apk";
  density.split = u"config.xxhdpi";
  density.splitTypes = u"density__";
  set.splits = {base, language, density};
  EXPECT_EQ(splitSetProblem(set), u"");

  // Without the density split, language__ is still provided, so the message must name density__
  // alone and not the whole required list.
  set.splits = {base, language};
  EXPECT_EQ(test::utf8(splitSetProblem(set)), "缺少基础包要求的分包类型：density__");

  SplitPackage featureConfig = language;
  featureConfig.entry = "split_config.maps.fr.apk";
  featureConfig.split = u"maps.config.fr";
  featureConfig.configForSplit = u"maps";
  // Both required types are present again, which leaves the absent feature "maps" as the one
  // problem to report.
  set.splits = {base, language, density, featureConfig};
  EXPECT_EQ(test::utf8(splitSetProblem(set)), "分包 split_config.maps.fr.apk 所属的功能分包 maps 不在其中");
  SplitPackage feature = language;
  feature.entry = "maps.apk";
  feature.split = u"maps";
  feature.featureSplit = true;
  // The feature comes after the configuration that serves it, so the lookup must not depend on
  // order. Three splits now provide language__, and that is accepted because their split names
  // differ.
  set.splits.push_back(feature);
  EXPECT_EQ(splitSetProblem(set), u"");
}

}  // namespace
}  // namespace pendrok
