// The rules of a new name and a new package, on the texts apktool writes: the
// name changes only in labels and string values, the package moves only the
// identifiers Android requires to be unique on a device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/ApplicationName.h"
#include "settings/PackageIdentifiers.h"
#include "settings/XmlTags.h"
#include "tests/support/TestSupport.h"

namespace pendrok {
namespace {

// Wraps the body in a small manifest. Input and expected text are both built with it, so they
// differ only in the parts that a case passes in. The attributes need their leading space, because
// they are put directly behind the tag's name.
std::string manifestWith(const std::string& body, const std::string& applicationAttributes =
                                                      " android:label=\"@string/app_name\"") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
         "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"com.game\">\n"
         "    <application" + applicationAttributes + ">\n" + body +
         "    </application>\n"
         "</manifest>\n";
}

// The whole text before and after a rename, so a change in the wrong place fails the comparison as
// well.
struct LabelCase {
  const char* name;
  std::string manifest;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LabelCase. Failures then show the case's name instead of a dump of the object.
void PrintTo(const LabelCase& c, std::ostream* out) { *out << c.name; }

class ManifestLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(ManifestLabels, TheNameChangesOnlyInsideLiteralLabels) {
  Text manifest = test::u(GetParam().manifest);
  // Changes the text in place, from the old name to the new one.
  renameInManifestLabels(manifest, u"Unlock", u"解锁");
  EXPECT_EQ(test::utf8(manifest), GetParam().expected);
}

// The old name stands in a class name, an action, a meta-data entry and a provider as well as in
// the label. Only the label is shown to users; changing the others would break what refers to
// them.
const std::string kActivity =
    "        <activity android:name=\"com.game.Unlock\" android:label=\"Unlock Now\">\n"
    "            <intent-filter><action android:name=\"com.game.Unlock.OPEN\"/></intent-filter>\n"
    "        </activity>\n"
    "        <meta-data android:name=\"Unlock\" android:value=\"Unlock\"/>\n"
    "        <provider android:authorities=\"com.game.Unlock\" android:name=\"Unlock\"/>\n";

// The 10 is the length of "Unlock Now", so the expected text swaps just that label. In an
// activity's label only the old name is exchanged and " Now" stays, while the application's own
// literal label, "Unlock Pro", is replaced whole. A reference such as @string/Unlock_title stays
// although it contains the name, since changing it would point to a string that does not exist.
// Comments stay too, and single quotes are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestLabels,
    testing::Values(
        LabelCase{"ClassNamesActionsAndValuesStay", manifestWith(kActivity),
                  manifestWith(kActivity.substr(0, kActivity.find("Unlock Now")) + "解锁 Now" +
                               kActivity.substr(kActivity.find("Unlock Now") + 10))},
        LabelCase{"ALiteralApplicationLabelBecomesTheName",
                  manifestWith("", " android:label=\"Unlock Pro\" android:name=\"com.game.UnlockApp\""),
                  manifestWith("", " android:label=\"解锁\" android:name=\"com.game.UnlockApp\"")},
        LabelCase{"ReferencesStay",
                  manifestWith("        <activity android:name=\".A\" android:label=\"@string/Unlock_title\"/>\n"),
                  manifestWith("        <activity android:name=\".A\" android:label=\"@string/Unlock_title\"/>\n")},
        LabelCase{"CommentsAndSingleQuotes",
                  manifestWith("        <!-- android:label=\"Unlock\" -->\n"
                               "        <activity android:label='Unlock'/>\n"),
                  manifestWith("        <!-- android:label=\"Unlock\" -->\n"
                               "        <activity android:label='解锁'/>\n")}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(ApplicationLabel, IsTheApplicationTagsOwn) {
  // The activity's label is a reference too, so taking the wrong tag would give "other" instead of
  // "title".
  const Text manifest = test::u(manifestWith(
      "        <activity android:label=\"@string/other\"/>\n", " android:icon=\"@mipmap/x\" android:label=\"@string/title\""));
  const auto label = applicationLabel(manifest);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->value, u"@string/title");
  EXPECT_EQ(label->stringName, Text(u"title"));

  const auto literal = applicationLabel(test::u(manifestWith("", " android:label=\"Game &amp; Co\"")));
  ASSERT_TRUE(literal);
  // The value is the raw text of the attribute, with entities such as &amp; not decoded. It is no
  // reference, so there is no string name.
  EXPECT_EQ(literal->value, u"Game &amp; Co");
  EXPECT_FALSE(literal->stringName);

  // An activity's label does not stand in for a missing one on the application tag.
  EXPECT_FALSE(applicationLabel(test::u(manifestWith("        <activity android:label=\"A\"/>\n", ""))));
}

TEST(StringsRename, TheLabelsStringTakesTheNameAndOtherTextsReplaceTheOldOne) {
  Text strings = test::u(
      "<resources>\n"
      "    <string name=\"app_name\">龍城</string>\n"
      "    <string name=\"龍城_title\" formatted=\"龍城\">歡迎來到龍城</string>\n"
      "    <!-- 龍城 -->\n"
      "    <string-array name=\"a\"><item>龍城 1</item></string-array>\n"
      "</resources>\n");
  // Since the file holds app_name, its old text 龍城 is the name to look for and the fallback
  // "unused" plays no part. That string is replaced whole, and the other strings and array items
  // exchange the name inside their text. Names, other attributes and comments keep it, because
  // code looks strings up by name. The result true says that the label's string was found.
  EXPECT_TRUE(renameInStrings(strings, Text(u"app_name"), u"unused", u"新城"));
  EXPECT_EQ(test::utf8(strings),
            "<resources>\n"
            "    <string name=\"app_name\">新城</string>\n"
            "    <string name=\"龍城_title\" formatted=\"龍城\">歡迎來到新城</string>\n"
            "    <!-- 龍城 -->\n"
            "    <string-array name=\"a\"><item>新城 1</item></string-array>\n"
            "</resources>\n");
}

TEST(StringsRename, AFileWithoutTheLabelsStringReplacesTheFallbackName) {
  Text strings = test::u("<resources><string name=\"w\">Hi Game</string><string name=\"Game\">x</string></resources>");
  // Without app_name in the file, the given fallback "Game" is looked for instead. The result
  // false tells the caller that the label's string is not here, even though another text was
  // changed.
  EXPECT_FALSE(renameInStrings(strings, Text(u"app_name"), u"Game", u"Play"));
  EXPECT_EQ(test::utf8(strings), "<resources><string name=\"w\">Hi Play</string><string name=\"Game\">x</string></resources>");
}

TEST(StringsRename, TheLabelsStringWithMarkupIsReplacedWhole) {
  Text strings = test::u("<resources><string name=\"t\">A <b>B</b></string><string name=\"u\">A B</string></resources>");
  // The markup goes together with the old text. The other string, "A B", stays: the old content is
  // not reduced to its bare words to find matches elsewhere.
  EXPECT_TRUE(renameInStrings(strings, Text(u"t"), u"", u"C"));
  EXPECT_EQ(test::utf8(strings), "<resources><string name=\"t\">C</string><string name=\"u\">A B</string></resources>");
}

struct IdentifierCase {
  const char* name;
  std::string identifier;
  std::string expected;  // "" when it stays
};

TEST(IdentifierUnderPackage, OnlyThePackageItselfOrItsDottedChildren) {
  // The package must stand at the start and be followed by a dot or by nothing.
  // "com.gamer.fileprovider" shares the first eight letters but goes on with 'r', so it belongs to
  // another package, and "x.com.game.y" has it in the wrong place.
  const IdentifierCase cases[] = {
      {"Itself", "com.game", "com.new"},
      {"Child", "com.game.fileprovider", "com.new.fileprovider"},
      {"Grandchild", "com.game.permission.C2D_MESSAGE", "com.new.permission.C2D_MESSAGE"},
      {"LongerPackage", "com.gamer.fileprovider", ""},
      {"Foreign", "com.other.auth", ""},
      {"Empty", "", ""},
      {"PackageInside", "x.com.game.y", ""},
  };
  for (const IdentifierCase& c : cases) {
    // Adds the row's name to a failure message, since all rows share one loop.
    SCOPED_TRACE(c.name);
    const auto renamed = identifierUnderPackage(test::u(c.identifier), u"com.game", u"com.new");
    // The result is nullopt when the identifier stays, which is different from an unchanged copy.
    if (c.expected.empty()) {
      EXPECT_FALSE(renamed);
    } else {
      ASSERT_TRUE(renamed);
      EXPECT_EQ(test::utf8(*renamed), c.expected);
    }
  }
}

TEST(PackageIdentifiers, MovesAuthoritiesAndPermissionsButNoClassName) {
  // The new package begins with the old one, so com.game.play is itself a child of com.game.
  // Renaming a result a second time would give com.game.play.play, so each value may be moved only
  // once.
  Text manifest = test::u(
      "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"com.game\">\n"
      "  <permission android:name=\"com.game.permission.C2D_MESSAGE\" android:protectionLevel=\"signature\"/>\n"
      "  <permission android:name=\"com.game.DYNAMIC_RECEIVER_NOT_EXPORTED_PERMISSION\"/>\n"
      "  <permission-group android:name=\"com.game.group\"/>\n"
      "  <uses-permission android:name=\"com.game.permission.C2D_MESSAGE\"/>\n"
      "  <uses-permission android:name=\"com.game.DYNAMIC_RECEIVER_NOT_EXPORTED_PERMISSION\"/>\n"
      "  <uses-permission android:name=\"com.gamer.permission.X\"/>\n"
      "  <uses-permission android:name=\"android.permission.INTERNET\"/>\n"
      "  <application android:name=\"com.game.App\">\n"
      "    <provider android:name=\"androidx.core.content.FileProvider\" android:authorities=\"com.game.fileprovider\"\n"
      "              android:readPermission=\"com.game.permission.READ\"/>\n"
      "    <provider android:name=\"com.game.data.Store\" android:authorities=\"com.game.store;com.partner.store;com.game\"/>\n"
      "    <receiver android:name=\"com.game.Push\" android:permission=\"com.game.permission.C2D_MESSAGE\">\n"
      "      <intent-filter><action android:name=\"com.game.action.PUSH\"/></intent-filter>\n"
      "    </receiver>\n"
      "  </application>\n"
      "</manifest>\n");
  const IdentifierRenames renames = renamePackageIdentifiers(manifest, {u"com.game"}, u"com.game.play");
  // The package attribute keeps its value, because this function moves only the identifiers. Class
  // names and the action com.game.action.PUSH stay as well: classes keep their place in the code,
  // and neither has to be unique on a device.
  EXPECT_EQ(test::utf8(manifest),
            "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"com.game\">\n"
            "  <permission android:name=\"com.game.play.permission.C2D_MESSAGE\" android:protectionLevel=\"signature\"/>\n"
            "  <permission android:name=\"com.game.play.DYNAMIC_RECEIVER_NOT_EXPORTED_PERMISSION\"/>\n"
            "  <permission-group android:name=\"com.game.play.group\"/>\n"
            "  <uses-permission android:name=\"com.game.play.permission.C2D_MESSAGE\"/>\n"
            "  <uses-permission android:name=\"com.game.play.DYNAMIC_RECEIVER_NOT_EXPORTED_PERMISSION\"/>\n"
            "  <uses-permission android:name=\"com.gamer.permission.X\"/>\n"
            "  <uses-permission android:name=\"android.permission.INTERNET\"/>\n"
            "  <application android:name=\"com.game.App\">\n"
            "    <provider android:name=\"androidx.core.content.FileProvider\" android:authorities=\"com.game.play.fileprovider\"\n"
            "              android:readPermission=\"com.game.play.permission.READ\"/>\n"
            "    <provider android:name=\"com.game.data.Store\" android:authorities=\"com.game.play.store;com.partner.store;com.game.play\"/>\n"
            "    <receiver android:name=\"com.game.Push\" android:permission=\"com.game.play.permission.C2D_MESSAGE\">\n"
            "      <intent-filter><action android:name=\"com.game.action.PUSH\"/></intent-filter>\n"
            "    </receiver>\n"
            "  </application>\n"
            "</manifest>\n");
  // Counts single authorities, not attributes: one from the first provider and two from the list
  // "com.game.store;com.partner.store;com.game", whose foreign entry stays.
  EXPECT_EQ(renames.authorities, 3);
  // Counts places, not distinct names: two permissions, one group, two uses-permission entries,
  // the provider's readPermission and the receiver's permission. C2D_MESSAGE alone is counted
  // three times.
  EXPECT_EQ(renames.permissions, 7);
  // The map leads from each old identifier to its new one and holds only what moved, so foreign
  // authorities and class names are absent.
  EXPECT_EQ(renames.renamed.at(u"com.game.fileprovider"), u"com.game.play.fileprovider");
  EXPECT_EQ(renames.renamed.at(u"com.game"), u"com.game.play");
  EXPECT_FALSE(renames.renamed.contains(u"com.partner.store"));
  EXPECT_FALSE(renames.renamed.contains(u"com.game.App"));
}

TEST(PackageIdentifiers, ThePackageAttributeIsTheManifestTagsOwn) {
  // A plain search for package= would stop at the comment, which comes before the manifest tag.
  const Text manifest = test::u(
      "<?xml version=\"1.0\"?>\n<!-- package=\"wrong\" -->\n"
      "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\"\n    package=\"com.game\"/>\n");
  const auto value = manifestPackageValue(manifest);
  ASSERT_TRUE(value);
  // The result marks a place in the text and not a copy, so it has to be read against the same
  // text in which it was found.
  EXPECT_EQ(value->in(manifest), u"com.game");
}

TEST(XmlLayout, StopsAtMarkupThatDoesNotClose) {
  // The quote after z= never closes, so the tag b has no end.
  const Text xml = u"<a x=\"1\"><b y=\"2\" z=\"unclosed></a>";
  const XmlLayout layout = readXmlLayout(xml);
  // The broken tag is left out altogether, including its sound attribute y, and what was read
  // before it remains usable.
  ASSERT_EQ(layout.startTags.size(), 1u);
  EXPECT_EQ(layout.startTags[0].name, u"a");
  EXPECT_EQ(layout.startTags[0].attribute(u"x")->in(xml), u"1");
}

}  // namespace
}  // namespace pendrok
