// The configuration of a resource that an English mdpi phone shows: the
// folders of an unpacked project and the configurations of a resource table
// must come to the same choice, the one Android makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/DefaultDevice.h"
#include "tests/support/TestSupport.h"
#include "package/ResourceTable.h"

namespace pendrok {
namespace {

struct Choice {
  std::vector<const char*> folders;
  int shown;  // -1 for none
};

const Choice kChoices[] = {
    // The default configuration, when it has the value.
    {{"values", "values-zh-rCN", "values-fr"}, 0},
    // Only qualified folders: the density the device has, not the first folder.
    {{"values-fr", "values-ldpi-v4", "values-mdpi-v4", "values-zh-rCN", "values-zh-rTW"}, 2},
    {{"values-ldpi", "values-mdpi"}, 1},
    // The language comes before the density.
    {{"values-mdpi-v4", "values-en"}, 1},
    {{"values-en-rGB", "values-en", "values-en-rUS"}, 2},
    {{"values-en-rGB", "values-en"}, 1},
    {{"values-en-rGB", "values-mdpi"}, 0},
    {{"values-b+en+US", "values-en"}, 0},
    // What the device contradicts does not apply.
    {{"values-land", "values-hdpi"}, 1},
    {{"values-land", "values-port"}, 1},
    {{"values-night", "values-xhdpi"}, 1},
    {{"values-mcc460", "values-fr", "values-hdpi"}, 2},
    {{"values-sw600dp", "values-ldpi"}, 1},
    {{"values-television", "values-hdpi"}, 1},
    {{"values-b+sr+Latn", "values-hdpi"}, 1},
    // Densities: anydpi first, else the nearest, scaling down rather than up.
    {{"values-hdpi", "values-xhdpi"}, 0},
    {{"values-ldpi", "values-hdpi"}, 1},
    {{"values-ldpi", "values-xxxhdpi"}, 0},
    {{"values-mdpi", "values-anydpi-v26"}, 1},
    // The newest version that the device runs.
    {{"values", "values-v21"}, 1},
    {{"values-v26", "values-v21"}, 0},
    // Nothing applies (a name only in Chinese): Android's order among them all.
    {{"values-zh-rCN", "values-zh-rTW"}, 0},
    {{"values-zh-rTW-hdpi", "values-zh-rCN"}, 1},
    {{}, -1},
};

TEST(DefaultDevice, ChoosesTheFolderAndroidShows) {
  for (const Choice& choice : kChoices) {
    std::vector<ResourceQualifiers> folders;
    std::string names;
    for (const char* folder : choice.folders) {
      folders.push_back(folderQualifiers(test::u(folder)));
      names += std::string(folder) + " ";
    }
    const std::optional<std::size_t> shown = defaultDeviceChoice(folders);
    EXPECT_EQ(shown ? static_cast<int>(*shown) : -1, choice.shown) << names;
  }
}

TEST(DefaultDevice, ReadsAFolderNameQualifierByQualifier) {
  using O = ResourceQualifiers::Orientation;
  EXPECT_EQ(folderQualifiers(u"values"), (ResourceQualifiers{}));
  EXPECT_EQ(folderQualifiers(u"values-mdpi-v4"), (ResourceQualifiers{u"", u"", O::Any, 160, 4, false}));
  EXPECT_EQ(folderQualifiers(u"values-zh-rCN"), (ResourceQualifiers{u"zh", u"CN", O::Any, 0, 0, false}));
  EXPECT_EQ(folderQualifiers(u"values-en-rUS-port-xhdpi-v21"), (ResourceQualifiers{u"en", u"US", O::Portrait, 320, 21, false}));
  EXPECT_EQ(folderQualifiers(u"values-b+es+419"), (ResourceQualifiers{u"es", u"419", O::Any, 0, 0, false}));
  EXPECT_EQ(folderQualifiers(u"values-land"), (ResourceQualifiers{u"", u"", O::Other, 0, 0, false}));
  EXPECT_EQ(folderQualifiers(u"values-400dpi"), (ResourceQualifiers{u"", u"", O::Any, 400, 0, false}));
  for (const char16_t* other : {u"values-night", u"values-mcc460-mnc1", u"values-sw600dp", u"values-w820dp",
                                u"values-ldrtl", u"values-watch", u"values-large", u"values-keyshidden"}) {
    EXPECT_TRUE(folderQualifiers(other).other) << test::utf8(other);
  }
}

// A configuration as aapt writes it: `size` bytes, the fields set by offset.
ResTableConfig config(std::size_t size, std::initializer_list<std::pair<std::size_t, unsigned char>> bytes) {
  Bytes raw(size, '\0');
  raw[0] = static_cast<char>(size);
  for (const auto& [at, value] : bytes) raw[at] = static_cast<char>(value);
  return ResTableConfig{raw};
}

TEST(DefaultDevice, ReadsATableConfigurationAsItsFolder) {
  using O = ResourceQualifiers::Orientation;
  // Density (14-15) 160 = 0xa0, version (24-25) 4.
  const ResTableConfig mdpiV4 = config(64, {{14, 0xa0}, {24, 4}});
  ASSERT_EQ(mdpiV4.qualifiers(), "mdpi-v4");
  EXPECT_EQ(configQualifiers(mdpiV4), (ResourceQualifiers{u"", u"", O::Any, 160, 4, false}));
  // Language (8-9) and region (10-11), in a configuration of 56 bytes.
  const ResTableConfig zhCn = config(56, {{8, 'z'}, {9, 'h'}, {10, 'C'}, {11, 'N'}});
  EXPECT_EQ(configQualifiers(zhCn), (ResourceQualifiers{u"zh", u"CN", O::Any, 0, 0, false}));
  EXPECT_EQ(configQualifiers(config(36, {})), (ResourceQualifiers{}));
  // Fields the folder-like name leaves out: night (ui mode, 29), a touch
  // screen (13), a keyboard (16), a locale variant (40).
  for (const std::size_t at : {13u, 16u, 29u, 40u}) {
    EXPECT_TRUE(configQualifiers(config(64, {{14, 0xa0}, {at, 0x20}})).other) << at;
  }
  // A script the packer only derived from the language (52) is none.
  EXPECT_TRUE(configQualifiers(config(64, {{8, 'e'}, {9, 'n'}, {36, 'L'}, {37, 'a'}, {38, 't'}, {39, 'n'}})).other);
  EXPECT_FALSE(
      configQualifiers(config(64, {{8, 'e'}, {9, 'n'}, {36, 'L'}, {37, 'a'}, {38, 't'}, {39, 'n'}, {52, 1}})).other);
  // The table's choice is the folders' choice.
  const std::vector<ResourceQualifiers> table = {configQualifiers(config(64, {{14, 120}, {24, 4}})),
                                                 configQualifiers(mdpiV4), configQualifiers(zhCn)};
  EXPECT_EQ(defaultDeviceChoice(table), std::optional<std::size_t>(1));
}

}  // namespace
}  // namespace pendrok
