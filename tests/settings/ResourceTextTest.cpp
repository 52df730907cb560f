// Names as the resource compiler reads them, and class names as Android
// resolves them: the texts Pendrok writes into strings.xml and the manifest
// must give back exactly the value typed, and the texts apktool's unpack
// writes must read as the values they stand for.
#include <gtest/gtest.h>

#include <string>

#include "settings/ComponentClassNames.h"
#include "settings/ResourceTextEscapes.h"
#include "tests/support/TestSupport.h"

namespace pendrok {
namespace {

// Names operators type, each with something the compiler would otherwise
// take for markup, an escape, a reference or a blank to drop.
const char* const kNames[] = {
    "Tom's Game", "A & B <1>", "@home", "?quest", "Say \"hi\"", "100% 龙\\城", "two  blanks", " edges ",
    "line\nbreak\ttab", "mid@dle?", "龙城霸业",
};

// Writer and reader are checked as a pair, once for each of the two destinations, because they
// escape differently. The written form is printed on failure, as the round trip alone does not
// show which side went wrong.
TEST(ResourceText, EveryNameReadsBackAsTyped) {
  for (const char* name : kNames) {
    const Text value = test::u(name);
    EXPECT_EQ(test::utf8(stringResourceValueOf(stringResourceText(value))), name) << test::utf8(stringResourceText(value));
    EXPECT_EQ(test::utf8(manifestAttributeValueOf(manifestAttributeText(value))), name)
        << test::utf8(manifestAttributeText(value));
  }
}

TEST(ResourceText, WrittenTextsHoldNoMarkupAndNoBareQuote) {
  for (const char* name : kNames) {
    const std::string strings = test::utf8(stringResourceText(test::u(name)));
    const std::string attribute = test::utf8(manifestAttributeText(test::u(name)));
    for (const std::string& text : {strings, attribute}) {
      // Line breaks and tabs must be written as escapes, since raw ones count as plain white space
      // and would be folded into a blank.
      EXPECT_EQ(text.find_first_of("<>\n\t"), std::string::npos) << text;
      // A reference is recognised by the first character only, so "mid@dle?" may keep both of its
      // signs. Calling front needs a text that is not empty, which holds for all of kNames.
      EXPECT_NE(text.front(), '@') << text;
      EXPECT_NE(text.front(), '?') << text;
    }
    // The attribute stands between double quotes, and XML knows no backslash escape there. Even a
    // quote after a backslash would end the value, so none may appear at all.
    EXPECT_EQ(attribute.find('"'), std::string::npos) << attribute;
    // In strings.xml an apostrophe or a quote must follow a backslash.
    for (std::size_t at = strings.find_first_of("'\""); at != std::string::npos;
         at = strings.find_first_of("'\"", at + 1)) {
      // Testing at > 0 first keeps at - 1 from wrapping round when the text begins with a quote.
      EXPECT_TRUE(at > 0 && strings[at - 1] == '\\') << strings;
    }
  }
  // Exact forms are pinned as well, because a round trip would also pass if writer and reader
  // shared the same mistake. The expected text here is Tom\'s Game with a single backslash.
  EXPECT_EQ(test::utf8(stringResourceText(u"Tom's Game")), "Tom\\'s Game");
  EXPECT_EQ(test::utf8(manifestAttributeText(u"A & B <1>")), "A &amp; B &lt;1&gt;");
}

TEST(ResourceText, TheFormsApktoolsUnpackWritesReadAsTheirValues) {
  struct Case {
    const char* written;
    const char* value;
  };
  // Outer quotes keep their blanks, while unquoted white space is trimmed and each run becomes one
  // blank, so the spread text shrinks to "spread over lines". Inline tags vanish but their content
  // stays. Character references work in hex and in decimal: 22478 is 0x57CE, the second character
  // of the expected name. The last case holds a backslash, a u and four digits as six separate
  // characters, which the reader has to decode itself.
  for (const Case& c : {Case{"\"Tom's Game\"", "Tom's Game"}, Case{"A &amp; B &lt;1>", "A & B <1>"},
                        Case{"\\@home", "@home"}, Case{"Say \\\"hi\\\"", "Say \"hi\""},
                        Case{"100% 龙\\\\城", "100% 龙\\城"}, Case{"\"two  blanks\"", "two  blanks"},
                        Case{"  spread\n   over lines ", "spread over lines"}, Case{"&#x9F99;&#22478;", "龙城"},
                        Case{"a<b>bold</b>c", "aboldc"}, Case{"\\u9F99", "龙"}}) {
    EXPECT_EQ(test::utf8(stringResourceValueOf(test::u(c.written))), c.value) << c.written;
  }
  EXPECT_EQ(test::utf8(manifestAttributeValueOf(u"Say &quot;hi&quot;")), "Say \"hi\"");
  EXPECT_EQ(test::utf8(manifestAttributeValueOf(u"\\?quest")), "?quest");
  // An unescaped apostrophe is ordinary content in an attribute, whereas strings.xml needs it
  // escaped or quoted.
  EXPECT_EQ(test::utf8(manifestAttributeValueOf(u"Tom's")), "Tom's");
}

TEST(ComponentClassNames, RelativeNamesResolveAgainstThePackage) {
  struct Case {
    const char* name;
    const char* whole;
  };
  // A leading dot puts the package straight in front, and a name without any dot gets the package
  // and a dot, so "Unlock" becomes "com.old.game.Unlock". A dot further in marks a name that is
  // already whole. A resource reference and an empty name come back as they are, although neither
  // contains a dot.
  for (const Case& c : {Case{".MainActivity", "com.old.game.MainActivity"}, Case{"Unlock", "com.old.game.Unlock"},
                        Case{".sync.SyncService", "com.old.game.sync.SyncService"},
                        Case{"com.other.Thing", "com.other.Thing"}, Case{"@string/klass", "@string/klass"},
                        Case{"", ""}}) {
    EXPECT_EQ(test::utf8(wholeClassName(test::u(c.name), u"com.old.game")), c.whole) << c.name;
  }
}

TEST(ComponentClassNames, EveryComponentAttributeIsMadeWholeAndNothingElse) {
  // The manifest mixes class names with values that only look like them. "INTERNET" and "OPEN"
  // have no dot, and ".affinity" and ".north" start with one, yet all four must survive. The
  // choice therefore depends on the element and attribute, not on the form of the value. For
  // meta-data it also depends on the entry's own name: the value under PARENT_ACTIVITY is a class,
  // the one under "channel" is not.
  const std::string before =
      "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"com.old.game\">\n"
      "  <instrumentation android:name=\".Tests\" android:targetPackage=\"com.old.game\"/>\n"
      "  <uses-permission android:name=\"INTERNET\"/>\n"
      "  <application android:name=\".App\" android:backupAgent=\"Backup\" android:appComponentFactory=\".Factory\""
      " android:manageSpaceActivity=\".Space\" android:label=\"Game\">\n"
      "    <activity android:name=\".Main\" android:parentActivityName=\"Home\" android:taskAffinity=\".affinity\">\n"
      "      <intent-filter><action android:name=\"OPEN\"/></intent-filter>\n"
      "      <meta-data android:name=\"android.support.PARENT_ACTIVITY\" android:value=\".Home\"/>\n"
      "      <meta-data android:name=\"channel\" android:value=\".north\"/>\n"
      "    </activity>\n"
      "    <activity-alias android:name=\"Shortcut\" android:targetActivity=\".Main\"/>\n"
      "    <service android:name=\"Sync\"/>\n"
      "    <receiver android:name=\"com.partner.Receiver\"/>\n"
      "    <provider android:name=\".data.Store\" android:authorities=\"store\"/>\n"
      "  </application>\n"
      "</manifest>\n";
  const std::string after =
      "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"com.old.game\">\n"
      "  <instrumentation android:name=\"com.old.game.Tests\" android:targetPackage=\"com.old.game\"/>\n"
      "  <uses-permission android:name=\"INTERNET\"/>\n"
      "  <application android:name=\"com.old.game.App\" android:backupAgent=\"com.old.game.Backup\""
      " android:appComponentFactory=\"com.old.game.Factory\" android:manageSpaceActivity=\"com.old.game.Space\""
      " android:label=\"Game\">\n"
      "    <activity android:name=\"com.old.game.Main\" android:parentActivityName=\"com.old.game.Home\""
      " android:taskAffinity=\".affinity\">\n"
      "      <intent-filter><action android:name=\"OPEN\"/></intent-filter>\n"
      "      <meta-data android:name=\"android.support.PARENT_ACTIVITY\" android:value=\"com.old.game.Home\"/>\n"
      "      <meta-data android:name=\"channel\" android:value=\".north\"/>\n"
      "    </activity>\n"
      "    <activity-alias android:name=\"com.old.game.Shortcut\" android:targetActivity=\"com.old.game.Main\"/>\n"
      "    <service android:name=\"com.old.game.Sync\"/>\n"
      "    <receiver android:name=\"com.partner.Receiver\"/>\n"
      "    <provider android:name=\"com.old.game.data.Store\" android:authorities=\"store\"/>\n"
      "  </application>\n"
      "</manifest>\n";
  Text manifest = test::u(before);
  // The result counts changed values: one in instrumentation, four in application, two in
  // activity, one in meta-data, two in activity-alias, one in service and one in provider make 12.
  // The receiver's name is already whole and does not count.
  EXPECT_EQ(qualifyComponentClassNames(manifest, u"com.old.game"), 12);
  EXPECT_EQ(test::utf8(manifest), after);
  // Whole names stay whole: a second pass changes nothing.
  EXPECT_EQ(qualifyComponentClassNames(manifest, u"com.old.game"), 0);
  EXPECT_EQ(test::utf8(manifest), after);
}

}  // namespace
}  // namespace pendrok
