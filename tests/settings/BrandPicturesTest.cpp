// The launcher icon and the loading background as resources of a project:
// where the reader finds them and what their changes write, remove and
// leave, on small res/ trees laid out as apktool unpacks real clients.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "settings/BrandPictures.h"
#include "settings/ClientSettings.h"
#include "settings/SettingChanges.h"
#include "tests/support/TestSupport.h"
#include "workspace/ResourceIndex.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;

// Pictures as far as a picture's header goes: the changes take nothing else.
const std::string kNew = "\x89PNG\r\n\x1a\n new picture";
// Differs from kNew, so a test can tell which source a file was copied from. WEBP stands at offset
// 8, after RIFF and four size bytes, as in a WebP header.
const std::string kOwnWebp = "RIFF0000WEBP own";

// The activity carries an icon of its own, so code that takes just any android:icon in the text
// would come to activity_icon when the application names none. The attributes land as they stand
// in the application tag and may be empty.
std::string manifestNaming(const std::string& attributes) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<manifest package=\"com.sample\">\n"
         "    <application " + attributes + " android:label=\"@string/app_name\">\n"
         "        <activity android:icon=\"@drawable/activity_icon\"/>\n"
         "    </application>\n</manifest>\n";
}

// Every file below a directory, by its path relative to it with '/', and its bytes.
std::map<std::string, std::string> filesBelow(const fs::path& root) {
  // A map sorts by path, so two trees compare equal whatever order the file system lists them in.
  std::map<std::string, std::string> files;
  // Iterating a directory that does not exist would throw; a missing root counts as an empty tree
  // instead.
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Only regular files are recorded, so a folder left empty after a removal does not show in a
    // comparison.
    if (entry.is_regular_file()) files[entry.path().lexically_relative(root).generic_string()] = test::readRaw(entry.path());
  }
  return files;
}

// Each test works in a temporary directory of its own, with the project in client/. The helpers
// below share that place: lay() fills it, project() points the tested code at it, and res() reads
// back what became of it.
class BrandPicturesTest : public ::testing::Test {
 protected:
  // Adds to what is already there and removes nothing, so a second call within a test extends the
  // first tree. A test that needs a fresh tree must delete client/ first.
  void lay(const std::map<std::string, std::string>& files) {
    for (const auto& [path, bytes] : files) test::writeRaw(work.path() / "client" / path, bytes);
  }
  ProjectLayout project() const { return {test::textPath(work.path() / "client"), u"client.apk"}; }
  // The chosen picture lies beside client/, not in it, so it never turns up in res(). It is
  // written at each call, which makes the returned path one that exists.
  Text picked() const {
    test::writeRaw(work.path() / "picked.png", kNew);
    return test::textPath(work.path() / "picked.png");
  }
  // Paths start at the resource folder, as in mipmap-hdpi/ic_launcher.png. The manifest lies
  // outside res/ and is therefore not part of the comparison.
  std::map<std::string, std::string> res() const { return filesBelow(work.path() / "client" / "res"); }

  test::TempDir work;
};

// ---- the index ---------------------------------------------------------------

TEST(ResourceIndexFolders, ConfigurationsAndDensities) {
  struct Row {
    const char16_t* folder;
    const char16_t* configuration;
    int density;
  };
  // A -v4 is dropped only beside a density, which implies that version by itself: drawable-hdpi-v4
  // and drawable-hdpi are one configuration, while drawable-v4 and mipmap-anydpi-v26 keep theirs.
  // A folder without a density counts as 160, anydpi gives 0, and 400dpi gives its own number.
  const Row rows[] = {
      {u"drawable-hdpi-v4", u"drawable-hdpi", 240},   {u"drawable-hdpi", u"drawable-hdpi", 240},
      {u"mipmap-xxxhdpi-v4", u"mipmap-xxxhdpi", 640}, {u"drawable-night-xhdpi-v4", u"drawable-night-xhdpi", 320},
      {u"mipmap-anydpi-v26", u"mipmap-anydpi-v26", 0}, {u"drawable-v4", u"drawable-v4", 160},
      {u"drawable", u"drawable", 160},                 {u"drawable-400dpi-v4", u"drawable-400dpi", 400},
      {u"drawable-ldpi", u"drawable-ldpi", 120},       {u"drawable-tvdpi-v4", u"drawable-tvdpi", 213},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(folderConfiguration(row.folder), row.configuration) << test::utf8(row.folder);
    EXPECT_EQ(folderDensity(row.folder), row.density) << test::utf8(row.folder);
  }
}

// A reference needs the leading @, a type and a name. If one of them is missing the result is
// nullopt, not a name with an empty half.
TEST(ResourceReference, TypeAndName) {
  EXPECT_EQ(parseResourceReference(u"@mipmap/ic_launcher"), (ResourceName{u"mipmap", u"ic_launcher"}));
  EXPECT_EQ(parseResourceReference(u"@drawable/icon"), (ResourceName{u"drawable", u"icon"}));
  EXPECT_EQ(parseResourceReference(u"drawable/icon"), std::nullopt);
  EXPECT_EQ(parseResourceReference(u"@drawable/"), std::nullopt);
  EXPECT_EQ(parseResourceReference(u"@/icon"), std::nullopt);
}

// A file belongs to a resource by its folder's type and its whole name. So ic_launcher_round is
// not found under ic_launcher, and the mipmap files stay out of the drawable ones. In
// ic_launcher.9.png the extension is .9.png, else the name would come out as ic_launcher.9.
TEST_F(BrandPicturesTest, TheIndexFindsEveryFileOfAResourceWhereverItLies) {
  lay({{"res/drawable-hdpi-v4/ic_launcher.png", "a"},
       {"res/drawable-hdpi-v4/ic_launcher_round.png", "b"},
       {"res/mipmap-anydpi-v26/ic_launcher.xml", "c"},
       {"res/mipmap-xhdpi-v4/ic_launcher.webp", "d"},
       {"res/drawable-night-xxhdpi-v4/ic_launcher.9.png", "e"},
       {"res/values/strings.xml", "f"}});
  const ResourceIndex index = ResourceIndex::of(project());
  std::vector<std::string> found;
  // The result is compared as a list, so the order counts too: the files are expected by folder
  // name, drawable-hdpi-v4 before drawable-night-xxhdpi-v4.
  for (const ResourceFile& file : index.files({u"drawable", u"ic_launcher"})) {
    found.push_back(test::utf8(file.folder + u"|" + file.name + u"|" + file.extension));
    EXPECT_TRUE(file.isPicture());
    // Each file was laid with a single byte, so a size of 1 shows that the path leads to a real
    // file.
    EXPECT_EQ(test::readRaw(test::fsPath(file.path)).size(), 1u);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"drawable-hdpi-v4|ic_launcher|.png",
                                             "drawable-night-xxhdpi-v4|ic_launcher|.9.png"}));
  const auto mipmap = index.files({u"mipmap", u"ic_launcher"});
  // An assertion that ends the test, since the next lines index both entries. The anydpi-v26
  // folder sorts before xhdpi-v4, which puts the XML first.
  ASSERT_EQ(mipmap.size(), 2u);
  EXPECT_TRUE(mipmap[0].isXml());
  EXPECT_TRUE(mipmap[1].isPicture());
  // The question is asked by configuration, without -v4, and the answer is the folder as it is
  // named on disk. With no such folder there is no answer, and the caller has to choose a name
  // itself.
  EXPECT_EQ(index.folderLike(u"drawable-hdpi"), Text(u"drawable-hdpi-v4"));
  EXPECT_EQ(index.folderLike(u"drawable-mdpi"), std::nullopt);
  // A layout without a project gives an empty index, not an error.
  EXPECT_TRUE(ResourceIndex::of(ProjectLayout()).files({u"drawable", u"ic_launcher"}).empty());
}

// ---- the manifest ------------------------------------------------------------

TEST(LauncherIcon, IsTheResourceTheApplicationTagNames) {
  struct Row {
    std::string attributes;
    ResourceName icon;
    std::optional<ResourceName> round;
  };
  // The order of the two attributes and a line break between them must not matter, and
  // android:iconic must not pass for android:icon. A round icon that names the same resource as
  // the icon is reported as none, so it is not handled a second time.
  const Row rows[] = {
      {"android:icon=\"@drawable/ic_launcher\"", {u"drawable", u"ic_launcher"}, std::nullopt},
      {"android:icon=\"@mipmap/app_icon\" android:roundIcon=\"@mipmap/app_icon_round\"",
       {u"mipmap", u"app_icon"}, ResourceName{u"mipmap", u"app_icon_round"}},
      {"android:roundIcon=\"@mipmap/r\"\n        android:icon=\"@mipmap/i\"", {u"mipmap", u"i"},
       ResourceName{u"mipmap", u"r"}},
      {"android:icon=\"@mipmap/same\" android:roundIcon=\"@mipmap/same\"", {u"mipmap", u"same"}, std::nullopt},
      // No icon on the application: the default, not the activity's.
      {"android:debuggable=\"true\"", {u"drawable", u"ic_launcher"}, std::nullopt},
      {"android:iconic=\"@mipmap/other\"", {u"drawable", u"ic_launcher"}, std::nullopt},
  };
  for (const Row& row : rows) {
    const Text manifest = test::u(manifestNaming(row.attributes));
    EXPECT_EQ(launcherIcon(manifest), row.icon) << row.attributes;
    EXPECT_EQ(roundLauncherIcon(manifest), row.round) << row.attributes;
  }
  // Without any application tag the default name still applies.
  EXPECT_EQ(launcherIcon(u""), (ResourceName{u"drawable", u"ic_launcher"}));
}

// ---- the reader ----------------------------------------------------------------

TEST_F(BrandPicturesTest, TheReaderShowsTheXhdpiPictureElseTheLargest) {
  // There is no xhdpi picture yet, so the larger of hdpi and xxhdpi is shown. The adaptive icon is
  // XML and cannot be shown as a picture. The background has just its hdpi file to offer.
  lay({{"AndroidManifest.xml", manifestNaming("android:icon=\"@mipmap/ic_launcher\"")},
       {"res/mipmap-hdpi-v4/ic_launcher.webp", "h"},
       {"res/mipmap-xxhdpi-v4/ic_launcher.png", "xx"},
       {"res/mipmap-anydpi-v26/ic_launcher.xml", "<adaptive-icon/>"},
       {"res/drawable-hdpi-v4/myloadingbg.jpg", "bg"}});
  ClientSettings settings = readClientSettings(project());
  EXPECT_EQ(test::readRaw(test::fsPath(settings.value(Setting::Icon))), "xx");
  EXPECT_EQ(test::readRaw(test::fsPath(settings.value(Setting::Background))), "bg");

  // This adds to the first tree. The icon now comes from xhdpi although xxhdpi is larger, and the
  // background from mdpi although the hdpi file is still there.
  lay({{"res/mipmap-xhdpi-v4/ic_launcher.png", "x"}, {"res/drawable-mdpi/myloadingbg.png", "mbg"}});
  settings = readClientSettings(project());
  EXPECT_EQ(test::readRaw(test::fsPath(settings.value(Setting::Icon))), "x");
  EXPECT_EQ(test::readRaw(test::fsPath(settings.value(Setting::Background))), "mbg");
}

// The sole icon file is XML and there is no background. The settings then hold the project's fixed
// paths, though no picture was laid there, so a caller cannot take a path from the reader as proof
// that the file exists.
TEST_F(BrandPicturesTest, WithoutPicturesTheReaderGivesTheFallbackPaths) {
  lay({{"res/mipmap-anydpi-v26/ic_launcher.xml", "<adaptive-icon/>"}});
  const ClientSettings settings = readClientSettings(project());
  EXPECT_EQ(settings.value(Setting::Icon), project().file(ProjectFile::IconXhdpi));
  EXPECT_EQ(settings.value(Setting::Background), project().file(ProjectFile::LoadingBackground));
}

// ---- the changes -----------------------------------------------------------------

struct IconCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits,
  // without spaces.
  const char* name;
  std::string manifestAttributes;
  std::map<std::string, std::string> before;  // below res/
  std::map<std::string, std::string> after;   // below res/, kNew for the new picture
  // Paths below res/, in the order the change reports them; v21 comes before v26.
  std::vector<std::string> removedXml;
};

// Where the icon has pictures, just their folders get the new one, as a .png even where a .webp or
// .jpg lay, and the old file goes, since two files in one folder would define the resource twice.
// Where it has none, six densities from ldpi to xxxhdpi are written. An existing folder of the
// same configuration is reused for that: drawable-hdpi-v4 takes the hdpi picture, while
// drawable-ldpi is made new.
std::vector<IconCase> iconCases() {
  const std::string n = kNew;
  return {
      {"Aapt1DensityFolders", "android:icon=\"@drawable/ic_launcher\"",
       {{"drawable-hdpi-v4/ic_launcher.png", "1"}, {"drawable-ldpi-v4/ic_launcher.png", "2"},
        {"drawable-mdpi-v4/ic_launcher.png", "3"}, {"drawable-xhdpi-v4/ic_launcher.png", "4"},
        {"drawable-xxhdpi-v4/ic_launcher.png", "5"}, {"drawable-xxxhdpi-v4/ic_launcher.png", "6"},
        {"drawable-mdpi-v4/myloadingbg.png", "bg"}},
       {{"drawable-hdpi-v4/ic_launcher.png", n}, {"drawable-ldpi-v4/ic_launcher.png", n},
        {"drawable-mdpi-v4/ic_launcher.png", n}, {"drawable-xhdpi-v4/ic_launcher.png", n},
        {"drawable-xxhdpi-v4/ic_launcher.png", n}, {"drawable-xxxhdpi-v4/ic_launcher.png", n},
        {"drawable-mdpi-v4/myloadingbg.png", "bg"}},
       {}},
      {"MipmapWebpAdaptiveAndRound",
       "android:icon=\"@mipmap/ic_launcher\" android:roundIcon=\"@mipmap/ic_launcher_round\"",
       {{"mipmap-hdpi/ic_launcher.webp", "w1"}, {"mipmap-xhdpi/ic_launcher.webp", "w2"},
        {"mipmap-hdpi/ic_launcher_round.webp", "r1"}, {"mipmap-xhdpi/ic_launcher_round.jpg", "r2"},
        {"mipmap-xhdpi/ic_launcher_foreground.webp", "fg"},
        {"mipmap-anydpi-v26/ic_launcher.xml", "<adaptive-icon/>"},
        {"mipmap-anydpi-v26/ic_launcher_round.xml", "<adaptive-icon/>"},
        {"drawable/ic_launcher.png", "not the icon"}},
       {{"mipmap-hdpi/ic_launcher.png", n}, {"mipmap-xhdpi/ic_launcher.png", n},
        {"mipmap-hdpi/ic_launcher_round.png", n}, {"mipmap-xhdpi/ic_launcher_round.png", n},
        {"mipmap-xhdpi/ic_launcher_foreground.webp", "fg"},
        {"drawable/ic_launcher.png", "not the icon"}},
       {"mipmap-anydpi-v26/ic_launcher.xml", "mipmap-anydpi-v26/ic_launcher_round.xml"}},
      {"NoPictureAtAll", "android:icon=\"@drawable/ic_launcher\"",
       {{"values/strings.xml", "s"}},
       {{"values/strings.xml", "s"}, {"drawable-hdpi/ic_launcher.png", n}, {"drawable-ldpi/ic_launcher.png", n},
        {"drawable-mdpi/ic_launcher.png", n}, {"drawable-xhdpi/ic_launcher.png", n},
        {"drawable-xxhdpi/ic_launcher.png", n}, {"drawable-xxxhdpi/ic_launcher.png", n}},
       {}},
      {"NoPictureButFoldersOfTheSameConfiguration", "",
       {{"drawable-hdpi-v4/other.png", "o"}, {"drawable-xxhdpi-v4/other.png", "o"}},
       {{"drawable-hdpi-v4/other.png", "o"}, {"drawable-xxhdpi-v4/other.png", "o"},
        {"drawable-hdpi-v4/ic_launcher.png", n}, {"drawable-ldpi/ic_launcher.png", n},
        {"drawable-mdpi/ic_launcher.png", n}, {"drawable-xhdpi/ic_launcher.png", n},
        {"drawable-xxhdpi-v4/ic_launcher.png", n}, {"drawable-xxxhdpi/ic_launcher.png", n}},
       {}},
      // The adaptive icon goes whatever its layers are (a vector foreground
      // of API 24, a monochrome vector), and so does a vector variant of the
      // icon in another configuration; the layers' own resources stay.
      {"AdaptiveWithVectorLayersAndAVectorVariant", "android:icon=\"@mipmap/ic_launcher\"",
       {{"mipmap-hdpi-v4/ic_launcher.png", "p"}, {"mipmap-anydpi-v26/ic_launcher.xml", "<adaptive-icon/>"},
        {"mipmap-anydpi-v21/ic_launcher.xml", "<vector/>"}, {"drawable-v24/ic_launcher_foreground.xml", "<vector/>"},
        {"drawable/ic_launcher_monochrome.xml", "<vector/>"}},
       {{"mipmap-hdpi-v4/ic_launcher.png", n}, {"drawable-v24/ic_launcher_foreground.xml", "<vector/>"},
        {"drawable/ic_launcher_monochrome.xml", "<vector/>"}},
       {"mipmap-anydpi-v21/ic_launcher.xml", "mipmap-anydpi-v26/ic_launcher.xml"}},
      {"OnlyAnAdaptiveIcon", "android:icon=\"@mipmap/app\"",
       {{"mipmap-anydpi-v26/app.xml", "<adaptive-icon/>"}, {"drawable/app_fg.xml", "<vector/>"}},
       {{"drawable/app_fg.xml", "<vector/>"}, {"mipmap-hdpi/app.png", n}, {"mipmap-ldpi/app.png", n},
        {"mipmap-mdpi/app.png", n}, {"mipmap-xhdpi/app.png", n}, {"mipmap-xxhdpi/app.png", n},
        {"mipmap-xxxhdpi/app.png", n}},
       {"mipmap-anydpi-v26/app.xml"}},
  };
}

// The fixture is a plain test class, so the parameter interface has to be added for TEST_P to work
// with it.
class IconChange : public BrandPicturesTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(IconChange, ReplacesEveryPictureOfTheIconWhereItLies) {
  const IconCase& row = GetParam();
  std::map<std::string, std::string> files{{"AndroidManifest.xml", manifestNaming(row.manifestAttributes)}};
  // The rows give their paths below res/, the form res() returns, so the prefix is needed only for
  // laying them.
  for (const auto& [path, bytes] : row.before) files["res/" + path] = bytes;
  lay(files);

  const IconOutcome outcome = replaceIcon(project(), picked());

  EXPECT_EQ(outcome.outcome, kChanged);
  // The whole tree is compared, so an old file left behind or a stray new one fails the test as
  // much as a missing one.
  EXPECT_EQ(res(), row.after);
  std::vector<std::string> removed;
  for (const Text& path : outcome.removedXml) removed.push_back(test::utf8(path));
  EXPECT_EQ(removed, row.removedXml);
}

// The generator names each test after its row, as in NoPictureAtAll, instead of by its index.
INSTANTIATE_TEST_SUITE_P(Clients, IconChange, ::testing::ValuesIn(iconCases()),
                         [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

// The source is one of the files that the change removes, so its bytes must be in hand before it
// goes. They are copied, not converted: both new .png files hold the WebP's bytes.
TEST_F(BrandPicturesTest, TheIconsOwnPictureMayBeTheSourceEvenWhenItIsReplacedByAPng) {
  lay({{"AndroidManifest.xml", manifestNaming("android:icon=\"@mipmap/ic_launcher\"")},
       {"res/mipmap-hdpi/ic_launcher.webp", "webp"}, {"res/mipmap-xhdpi/ic_launcher.webp", kOwnWebp}});
  const IconOutcome outcome =
      replaceIcon(project(), test::textPath(work.path() / "client/res/mipmap-xhdpi/ic_launcher.webp"));
  EXPECT_EQ(outcome.outcome, kChanged);
  EXPECT_EQ(res(), (std::map<std::string, std::string>{{"mipmap-hdpi/ic_launcher.png", kOwnWebp},
                                                       {"mipmap-xhdpi/ic_launcher.png", kOwnWebp}}));
}

TEST_F(BrandPicturesTest, AMissingPictureChangesNothing) {
  lay({{"res/mipmap-anydpi-v26/ic_launcher.xml", "x"}, {"res/drawable-mdpi-v4/myloadingbg.webp", "b"}});
  // The tree as laid, to be compared at the end: the source must be checked before anything is
  // removed or written.
  const auto before = res();
  EXPECT_EQ(replaceIcon(project(), test::textPath(work.path() / "missing.png")).outcome.status,
            ChangeStatus::MissingFile);
  EXPECT_EQ(replaceBackground(project(), test::textPath(work.path() / "missing.png")).status,
            ChangeStatus::MissingFile);
  // An empty path counts as a missing file.
  EXPECT_EQ(replaceIcon(project(), Text()).outcome.status, ChangeStatus::MissingFile);
  EXPECT_EQ(res(), before);
}

// The path ending in /kept makes ic_launcher.png a directory that is not empty, so no file can be
// written under that name in mipmap-hdpi, whatever rights the test runs with.
TEST_F(BrandPicturesTest, AFailedPictureKeepsTheAdaptiveIcon) {
  lay({{"AndroidManifest.xml", manifestNaming("android:icon=\"@mipmap/ic_launcher\"")},
       {"res/mipmap-hdpi/ic_launcher.png/kept", "k"}, {"res/mipmap-xhdpi/ic_launcher.png", "old"},
       {"res/mipmap-anydpi-v26/ic_launcher.xml", "<adaptive-icon/>"}});
  const IconOutcome outcome = replaceIcon(project(), picked());
  EXPECT_EQ(outcome.outcome.status, ChangeStatus::WriteFailed);
  EXPECT_TRUE(outcome.removedXml.empty());
  // The failure in hdpi does not keep xhdpi from its new picture, and that one is not taken back.
  // The adaptive icon is removed only once all pictures are written, so here it stays.
  EXPECT_EQ(res(), (std::map<std::string, std::string>{{"mipmap-hdpi/ic_launcher.png/kept", "k"},
                                                       {"mipmap-xhdpi/ic_launcher.png", kNew},
                                                       {"mipmap-anydpi-v26/ic_launcher.xml", "<adaptive-icon/>"}}));
}

TEST_F(BrandPicturesTest, TheBackgroundIsReplacedWhereItLiesOrLandsInMdpi) {
  struct Row {
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;
  };
  // With no background present just one file is written, unlike the icon's six: into
  // drawable-mdpi-v4 if that folder exists, else into a new drawable-mdpi. No manifest is needed,
  // as the tests use the fixed name myloadingbg.
  const Row rows[] = {
      {{{"drawable-mdpi-v4/myloadingbg.png", "a"}}, {{"drawable-mdpi-v4/myloadingbg.png", kNew}}},
      {{{"drawable-hdpi/myloadingbg.jpg", "a"}, {"drawable-xhdpi-v4/myloadingbg.png", "b"}},
       {{"drawable-hdpi/myloadingbg.png", kNew}, {"drawable-xhdpi-v4/myloadingbg.png", kNew}}},
      {{{"drawable-mdpi-v4/other.png", "o"}},
       {{"drawable-mdpi-v4/other.png", "o"}, {"drawable-mdpi-v4/myloadingbg.png", kNew}}},
      {{}, {{"drawable-mdpi/myloadingbg.png", kNew}}},
      // An XML variant (a bitmap of another picture) would show in its place from API 21 on.
      {{{"drawable-xhdpi-v4/myloadingbg.png", "b"}, {"drawable-v21/myloadingbg.xml", "<bitmap/>"},
        {"drawable-xhdpi-v4/loading_frame.png", "f"}},
       {{"drawable-xhdpi-v4/myloadingbg.png", kNew}, {"drawable-xhdpi-v4/loading_frame.png", "f"}}},
  };
  for (const Row& row : rows) {
    // Files of the row before would otherwise remain, since lay() only adds.
    fs::remove_all(work.path() / "client");
    std::map<std::string, std::string> files;
    for (const auto& [path, bytes] : row.before) files["res/" + path] = bytes;
    lay(files);
    // The row with an empty tree lays no file and so makes no folder; this gives it an empty res/.
    // For the other rows it changes nothing.
    fs::create_directories(work.path() / "client" / "res");
    EXPECT_EQ(replaceBackground(project(), picked()), kChanged);
    EXPECT_EQ(res(), row.after);
  }
}

}  // namespace
}  // namespace pendrok
