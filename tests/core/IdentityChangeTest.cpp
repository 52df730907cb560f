// The name and package change on whole projects: every language's name, the
// labels only, a client without a label, and the identifiers and code
// strings that move with the package.
#include <gtest/gtest.h>

#include "settings/ChangeSet.h"
#include "settings/ClientSettings.h"
#include "settings/SettingChanges.h"
#include "tests/core/CoreFixture.h"
#include "tests/fixtures/SampleClient.h"

namespace pendrok::core {
namespace {

namespace fs = std::filesystem;
namespace sample = sample_client;

// These are std::string copies so that the tests can join them to literals with + when they build
// file contents and expected texts.
const std::string kOldName(sample::kAppName);
const std::string kOldPackage(sample::kPackageName);

// Builds a whole strings.xml. The name goes in as raw XML, so a caller expecting special
// characters passes them already escaped; extra must be complete lines, each with its own
// indentation and newline. The tests use it for both the input and the expected result, so a
// comparison covers the whole file byte for byte.
std::string stringsFile(const std::string& name, const std::string& extra = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n    <string name=\"app_name\">" + name +
         "</string>\n" + extra + "</resources>\n";
}

// GoogleTest makes a new fixture object for each test, so every test starts from its own freshly
// written project and may overwrite its files freely.
class IdentityChange : public testing::Test {
 protected:
  fs::path file(const std::string& relative) const { return project.directory() / relative; }
  // The folders are made first because many tests write into qualified resource or smali folders
  // that the project need not have yet.
  void put(const std::string& relative, const std::string& content) const {
    fs::create_directories(file(relative).parent_path());
    test::writeRaw(file(relative), content);
  }
  std::string read(const std::string& relative) const { return test::readRaw(file(relative)); }

  // Runs the name and package change in one call. Both values are always passed, so a test that
  // wants just one of them changed gives the present value for the other. The argument order
  // differs from changeIdentity: the name being replaced comes last here and defaults to the
  // sample's, so a test that has already renamed the project or set another label must pass the
  // present name itself.
  IdentityOutcome change(const std::string& name, const std::string& package, const std::string& current = kOldName) {
    return changeIdentity(project.layout(), test::u(current), test::u(name), test::u(package));
  }

  SmallProject project;
};

TEST_F(IdentityChange, TheNameChangesInEveryLanguageThatDefinesIt) {
  // The Traditional Chinese name differs from the name passed as current, and the welcome text
  // contains that local spelling. The expected result therefore needs each language's own old name
  // to be replaced in its texts, not just the name given by the caller.
  put("res/values-zh-rTW/strings.xml", stringsFile("龍城霸業", "    <string name=\"welcome\">歡迎來到龍城霸業</string>\n"));
  put("res/values-en/strings.xml", stringsFile("Dragon City"));
  // A color that shares the name app_name: the change must go by string entries in strings.xml,
  // not by the name attribute alone.
  put("res/values-en/colors.xml", "<resources><color name=\"app_name\">#fff</color></resources>\n");
  // A values folder without a strings.xml must not stop the change.
  put("res/values-v21/styles.xml", "<resources/>\n");

  const IdentityOutcome outcome = change("新城", kOldPackage);
  EXPECT_EQ(outcome.name.status, ChangeStatus::Changed);
  EXPECT_EQ(read("res/values-zh-rTW/strings.xml"),
            stringsFile("新城", "    <string name=\"welcome\">歡迎來到新城</string>\n"));
  EXPECT_EQ(read("res/values-en/strings.xml"), stringsFile("新城"));
  EXPECT_EQ(read("res/values-en/colors.xml"), "<resources><color name=\"app_name\">#fff</color></resources>\n");
  EXPECT_NE(read("res/values/strings.xml").find("<string name=\"app_name\">新城</string>"), std::string::npos);
  // The manifest's meta-data value is no label: it keeps the old name.
  EXPECT_NE(read("AndroidManifest.xml").find("android:value=\"" + kOldName + "\""), std::string::npos);
}

TEST_F(IdentityChange, AClientWithoutALabelChangesItsPackageAloneAndRefusesANewName) {
  std::string manifest = read("AndroidManifest.xml");
  // 33 is the length of the searched text including its leading blank, so the attribute goes out
  // whole and the tag stays well formed. If the text were absent, find would give npos and replace
  // would throw, so the test cannot run on with an unmodified manifest.
  manifest.replace(manifest.find(" android:label=\"@string/app_name\""), 33, "");
  put("AndroidManifest.xml", manifest);
  ASSERT_EQ(readClientSettings(project.layout()).value(Setting::AppName), u"");

  // A change file with only the package: the name keeps its current, empty, value.
  ChangeSet set;
  set.ask(Setting::PackageName, u"com.other.game");
  const ChangeSetOutcome applied = applyChangeSet(project.layout(), readClientSettings(project.layout()), set);
  // One setting was asked for but two outcomes come back, since name and package are changed
  // together: the name is first, the package second. The name's NothingToChange does not count as
  // a failure, so the set as a whole succeeds.
  ASSERT_EQ(applied.changes.size(), 2u);
  EXPECT_EQ(applied.changes[0].outcome.status, ChangeStatus::NothingToChange);
  EXPECT_EQ(applied.changes[1].outcome.status, ChangeStatus::Changed);
  EXPECT_TRUE(applied.succeeded());
  EXPECT_EQ(readClientSettings(project.layout()).value(Setting::PackageName), u"com.other.game");

  const std::string strings = read("res/values/strings.xml");
  // The empty current name matches what the reader gives for this manifest. Without a label there
  // is no place to write the new name, and the app_name string that is still in strings.xml must
  // not be taken for one.
  EXPECT_EQ(change("新名字", "com.third.game", "").name.status, ChangeStatus::AnchorNotFound);
  EXPECT_EQ(read("res/values/strings.xml"), strings);
}

TEST_F(IdentityChange, ALiteralLabelChangesAsALiteral) {
  std::string manifest = read("AndroidManifest.xml");
  // 16 is the length of the reference being replaced; the quotes around it stay, so the label
  // becomes literal text in the manifest.
  manifest.replace(manifest.find("@string/app_name"), 16, "Unlock");
  put("AndroidManifest.xml", manifest);
  ASSERT_EQ(readClientSettings(project.layout()).value(Setting::AppName), u"Unlock");

  // The present label has to be passed here, because the default is the sample's name and no
  // longer what the manifest shows.
  EXPECT_EQ(change("解锁", kOldPackage, "Unlock").name.status, ChangeStatus::Changed);
  EXPECT_EQ(readClientSettings(project.layout()).value(Setting::AppName), u"解锁");
  EXPECT_NE(read("AndroidManifest.xml").find("android:label=\"解锁\""), std::string::npos);
}

TEST_F(IdentityChange, TheSameNameIsNothingToChange) {
  const auto before = treeContent(project.directory());
  const IdentityOutcome outcome = change(kOldName, kOldPackage);
  EXPECT_EQ(outcome.name.status, ChangeStatus::NothingToChange);
  // The package the project has already is no change either: no file is written.
  EXPECT_EQ(outcome.package.status, ChangeStatus::NothingToChange);
  EXPECT_EQ(treeDifferences(before, treeContent(project.directory())), "");
}

TEST_F(IdentityChange, TheCodesStringsThatNameARenamedIdentifierFollowThePackage) {
  std::string manifest = read("AndroidManifest.xml");
  // Inserting before the indented closing tag puts the provider inside the application element as
  // a line of its own.
  manifest.insert(manifest.find("    </application>"),
                  "        <provider android:name=\"androidx.core.content.FileProvider\" android:authorities=\"" +
                      kOldPackage + ".fileprovider\"/>\n");
  put("AndroidManifest.xml", manifest);
  // Of these lines just the first two strings may change: their whole text equals the provider's
  // authority. The second also checks the jumbo form and that its CRLF ending survives. The others
  // must stay: a class name, a URL that merely contains the authority, and a smali comment.
  const std::string code =
      ".class public Lcom/sample/longcheng/Files;\n"
      "    const-string v0, \"" + kOldPackage + ".fileprovider\"\n"
      "    const-string/jumbo v1, \"" + kOldPackage + ".fileprovider\"\r\n"
      "    const-string v2, \"" + kOldPackage + ".MainActivity\"\n"
      "    const-string v3, \"https://" + kOldPackage + ".fileprovider/x\"\n"
      "    # \"" + kOldPackage + ".fileprovider\"\n";
  put("smali_classes2/com/sample/longcheng/Files.smali", code);
  put("smali/com/sample/longcheng/Other.smali", "    const-string v0, \"" + kOldPackage + ".permission.GAME_PUSH\"\n");
  // The same code outside the smali folders, which must come through untouched.
  put("lib/notsmali/Files.smali", code);

  const IdentityOutcome outcome = change(kOldName, "com.brand.two");
  EXPECT_EQ(outcome.package.status, ChangeStatus::Changed);
  // One authority is the provider added above, and one permission is already in the sample
  // manifest. The three code strings are v0 and v1 in Files.smali plus the permission in
  // Other.smali.
  EXPECT_EQ(outcome.identifiers, (PackageIdentifierCounts{1, 1, 3}));
  EXPECT_EQ(read("smali_classes2/com/sample/longcheng/Files.smali"),
            ".class public Lcom/sample/longcheng/Files;\n"
            "    const-string v0, \"com.brand.two.fileprovider\"\n"
            "    const-string/jumbo v1, \"com.brand.two.fileprovider\"\r\n"
            "    const-string v2, \"" + kOldPackage + ".MainActivity\"\n"
            "    const-string v3, \"https://" + kOldPackage + ".fileprovider/x\"\n"
            "    # \"" + kOldPackage + ".fileprovider\"\n");
  EXPECT_EQ(read("smali/com/sample/longcheng/Other.smali"),
            "    const-string v0, \"com.brand.two.permission.GAME_PUSH\"\n");
  EXPECT_EQ(read("lib/notsmali/Files.smali"), code);
  const std::string changed = read("AndroidManifest.xml");
  EXPECT_NE(changed.find("android:authorities=\"com.brand.two.fileprovider\""), std::string::npos);
  // The classes keep their place in the code when the package changes, so the launcher activity
  // must still be named by its old full name.
  EXPECT_NE(changed.find("android:name=\"" + std::string(sample::kLauncherActivity) + "\""), std::string::npos);
}

TEST_F(IdentityChange, IdentifiersUnderThePackageApktoolRenamesToMoveToo) {
  std::string description = read("apktool.yml");
  // 27 is the length of the text replaced. With this value apktool builds the package as
  // com.real.game while the manifest still names the sample's package, so identifiers may begin
  // with either.
  description.replace(description.find("renameManifestPackage: null"), 27, "renameManifestPackage: com.real.game");
  put("apktool.yml", description);
  std::string manifest = read("AndroidManifest.xml");
  manifest.insert(manifest.find("    </application>"),
                  "        <provider android:authorities=\"com.real.game.files\" android:name=\"a.B\"/>\n");
  put("AndroidManifest.xml", manifest);

  const IdentityOutcome outcome = change(kOldName, "com.brand.three");
  // The authority lies under com.real.game and the permission under the manifest's own package; a
  // count of one for each shows that both prefixes are moved in the same change.
  EXPECT_EQ(outcome.identifiers.authorities, 1);
  EXPECT_EQ(outcome.identifiers.permissions, 1);
  EXPECT_NE(read("AndroidManifest.xml").find("android:authorities=\"com.brand.three.files\""), std::string::npos);
  // The newline in the searched text makes sure that the value ends there and nothing of the old
  // one is left behind.
  EXPECT_NE(read("apktool.yml").find("renameManifestPackage: com.brand.three\n"), std::string::npos);
}

TEST_F(IdentityChange, AuthoritiesNamedThroughResourcesMoveInEveryLanguageAndInResXml) {
  std::string manifest = read("AndroidManifest.xml");
  // The authority is given by reference, so its text has to be changed in the string resources.
  // Both class names are relative, one with a leading dot and one without any dot; Android
  // completes such names with the manifest's package.
  manifest.insert(manifest.find("    </application>"),
                  "        <provider android:name=\".data.Store\" android:authorities=\"@string/store_authority\"/>\n"
                  "        <activity android:name=\"Search\"/>\n");
  put("AndroidManifest.xml", manifest);
  const std::string authority = "    <string name=\"store_authority\">" + kOldPackage + ".data</string>\n";
  // The string named other has the same text as the authority, but no authority refers to it, so
  // it must keep the old package.
  put("res/values/strings.xml", stringsFile(kOldName, authority + "    <string name=\"other\">" + kOldPackage +
                                                          ".data</string>\n"));
  put("res/values-zh-rTW/strings.xml", stringsFile("龍城霸業", authority));
  // This language's authority lies under a different package, so it must stay even though the same
  // string moves in the other languages.
  put("res/values-fr/strings.xml", stringsFile("Ville", "    <string name=\"store_authority\">com.partner.data</string>\n"));
  // The account type also begins with the old package but is not an authority; the file is
  // expected back unchanged.
  const std::string sync =
      "<sync-adapter xmlns:android=\"http://schemas.android.com/apk/res/android\" "
      "android:contentAuthority=\"@string/store_authority\" android:accountType=\"" + kOldPackage + ".account\"/>\n";
  put("res/xml/syncadapter.xml", sync);
  put("res/xml-v21/searchable.xml",
      "<searchable xmlns:android=\"http://schemas.android.com/apk/res/android\" android:label=\"@string/app_name\" "
      "android:searchSuggestAuthority=\"" + kOldPackage + ".search\"/>\n");
  put("res/xml/partner.xml", "<sync-adapter android:contentAuthority=\"com.partner.sync\"/>\n");

  // The name changes in the same files in the same change.
  const IdentityOutcome outcome = change("新城", "com.brand.four");
  ASSERT_EQ(outcome.package.status, ChangeStatus::Changed);
  EXPECT_EQ(outcome.name.status, ChangeStatus::Changed);
  // Two languages' authority string and the searchable's authority.
  EXPECT_EQ(outcome.identifiers.authorities, 3);
  const std::string moved = "    <string name=\"store_authority\">com.brand.four.data</string>\n";
  // Name and authority live in the same file, so this checks that neither edit overwrites the
  // other.
  EXPECT_EQ(read("res/values/strings.xml"),
            stringsFile("新城", moved + "    <string name=\"other\">" + kOldPackage + ".data</string>\n"));
  EXPECT_EQ(read("res/values-zh-rTW/strings.xml"), stringsFile("新城", moved));
  // Here the two halves part: the name is replaced while the partner's authority stays.
  EXPECT_EQ(read("res/values-fr/strings.xml"),
            stringsFile("新城", "    <string name=\"store_authority\">com.partner.data</string>\n"));
  EXPECT_EQ(read("res/xml/syncadapter.xml"), sync) << "the reference stays; the string it names moved";
  EXPECT_NE(read("res/xml-v21/searchable.xml").find("android:searchSuggestAuthority=\"com.brand.four.search\""),
            std::string::npos);
  EXPECT_EQ(read("res/xml/partner.xml"), "<sync-adapter android:contentAuthority=\"com.partner.sync\"/>\n");
  const std::string changed = read("AndroidManifest.xml");
  // Relative class names still name the old package's classes.
  EXPECT_NE(changed.find("android:name=\"" + kOldPackage + ".data.Store\""), std::string::npos) << changed;
  EXPECT_NE(changed.find("android:name=\"" + kOldPackage + ".Search\""), std::string::npos) << changed;
}

// Names with characters that strings.xml and the manifest would otherwise
// read as markup, escapes, references or blanks to drop.
TEST_F(IdentityChange, ANameIsWrittenSoThatItReadsBackExactlyAsTyped) {
  std::string current = kOldName;
  // Each round starts from the name written by the one before, so the old name must also be
  // recognised in its escaped form. That is why the status is asserted: after a failed round,
  // current would no longer match the project.
  for (const char* name : {"Tom's Game", "A & B <1>", "@home", "?quest", "Say \"hi\"", "100% 龙\\城", "two  blanks"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(change(name, kOldPackage, current).name.status, ChangeStatus::Changed);
    EXPECT_EQ(test::utf8(readClientSettings(project.layout()).value(Setting::AppName)), name);
    current = name;
  }

  std::string manifest = read("AndroidManifest.xml");
  // The names so far were written to strings.xml, so the manifest still holds the reference, which
  // is now swapped for a literal label.
  manifest.replace(manifest.find("@string/app_name"), 16, "Unlock");
  put("AndroidManifest.xml", manifest);
  current = "Unlock";
  for (const char* name : {"Say \"hi\"", "A & B <1>", "@home", "Tom's 龙\\城"}) {
    SCOPED_TRACE(std::string("literal label ") + name);
    ASSERT_EQ(change(name, kOldPackage, current).name.status, ChangeStatus::Changed);
    EXPECT_EQ(test::utf8(readClientSettings(project.layout()).value(Setting::AppName)), name);
    current = name;
  }
  // In the file the one backslash typed is stored as two, while the apostrophe stands as it is in
  // the attribute.
  EXPECT_NE(read("AndroidManifest.xml").find("android:label=\"Tom's 龙\\\\城\""), std::string::npos);
}


// A client whose name exists only in qualified folders (values-mdpi-v4 and
// languages, nothing in res/values): its name is what an English mdpi
// device shows, read and changed in every folder; the texts of res/values
// hold that name, those of a language its own.
TEST_F(IdentityChange, ANameOnlyInQualifiedFoldersIsTheOneAnEnglishDeviceShows) {
  // The outcome must be the same whether the caller knows the present name or passes an empty one.
  // Both rounds share one project, so all the files are written again at the start of each to undo
  // the previous change.
  for (const std::string& current : {std::string("Dragon Town"), std::string()}) {
    SCOPED_TRACE("the name the change replaces: '" + current + "'");
    put("res/values/strings.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n"
        "    <string name=\"welcome\">Welcome to Dragon Town</string>\n</resources>\n");
    put("res/values-fr/strings.xml", stringsFile("Ville du Dragon"));
    put("res/values-ldpi-v4/strings.xml", stringsFile("Dragon"));
    put("res/values-mdpi-v4/strings.xml", stringsFile("Dragon Town"));
    put("res/values-zh-rCN/strings.xml", stringsFile("龙城霸业", "    <string name=\"welcome\">欢迎来到龙城霸业</string>\n"));
    // Of the four folders that define a name, the mdpi one must win: not the French or Chinese
    // one, nor the ldpi one with its shorter name.
    ASSERT_EQ(test::utf8(readClientSettings(project.layout()).value(Setting::AppName)), "Dragon Town");

    const IdentityOutcome outcome = change("North & \"Co\"", kOldPackage, current);
    EXPECT_EQ(outcome.name.status, ChangeStatus::Changed);
    EXPECT_EQ(test::utf8(readClientSettings(project.layout()).value(Setting::AppName)), "North & \"Co\"");
    for (const char* folder : {"values-fr", "values-ldpi-v4", "values-mdpi-v4"}) {
      // In the file the ampersand becomes an entity and each quote gets a backslash, so the typed
      // name North & "Co" is stored as North &amp; \"Co\".
      EXPECT_EQ(read(std::string("res/") + folder + "/strings.xml"), stringsFile("North &amp; \\\"Co\\\"")) << folder;
    }
    // The welcome text held this language's own name, which is replaced there too, in the same
    // escaped form.
    EXPECT_EQ(read("res/values-zh-rCN/strings.xml"),
              stringsFile("North &amp; \\\"Co\\\"", "    <string name=\"welcome\">欢迎来到North &amp; \\\"Co\\\"</string>\n"));
    // This file defines no name, yet its text is updated because it contains the mdpi name. In the
    // second round that name can come only from the resources, as the caller passes none.
    EXPECT_NE(read("res/values/strings.xml").find("<string name=\"welcome\">Welcome to North &amp; \\\"Co\\\"</string>"),
              std::string::npos)
        << read("res/values/strings.xml");
  }
}

// An empty name would leave the launcher showing none and cut the old name
// from every text: both halves are refused, and nothing changes.
TEST_F(IdentityChange, AnEmptyNameIsRefusedAndNothingChanges) {
  const auto before = treeContent(project.directory());
  // The package is a new one and the tests accept it elsewhere, so its refusal here comes from the
  // empty name alone.
  const IdentityOutcome outcome = change("", "com.other.game");
  EXPECT_EQ(outcome.name.status, ChangeStatus::RefusedValue);
  EXPECT_EQ(outcome.package.status, ChangeStatus::RefusedValue);
  EXPECT_EQ(treeDifferences(before, treeContent(project.directory())), "");

  ChangeSet set;
  // Asking for an empty name is different from not asking for one: a set without the name leaves
  // it as it is and can succeed, while this one must fail.
  set.ask(Setting::AppName, u"");
  const ChangeSetOutcome applied = applyChangeSet(project.layout(), readClientSettings(project.layout()), set);
  EXPECT_FALSE(applied.succeeded());
  EXPECT_EQ(treeDifferences(before, treeContent(project.directory())), "");
}

}  // namespace
}  // namespace pendrok::core
