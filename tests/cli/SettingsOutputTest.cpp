// The two forms in which pendrok-cli prints a project's settings.
#include <gtest/gtest.h>

#include "app/cli/SettingsOutput.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli {
namespace {

using test::u;

// `json` includes the surrounding quotes, because the test puts it straight between the colon and
// the closing brace.
struct JsonCase {
  const char* name;
  Text value;
  std::string json;  // the value as it stands in the object
};

// Test names show the case by its name.
void PrintTo(const JsonCase& testCase, std::ostream* out) { *out << testCase.name; }

class JsonValue : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonValue, IsOneStringWithWhatJsonRequiresEscaped) {
  EXPECT_EQ(settingsAsJson({{"version", GetParam().value}}), "{\"version\": " + GetParam().json + "}");
}

// The zero character is added by count, since a literal read up to its terminator would lose it.
// U+1F409 is a surrogate pair in UTF-16 and must come out as one character of four UTF-8 bytes,
// not as two escapes. The case names become test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Values, JsonValue,
    testing::Values(
        JsonCase{"Empty", u"", R"("")"},
        JsonCase{"Plain", u"1.0.5", R"("1.0.5")"},
        JsonCase{"QuoteAndBackslash", u"C:\\a \"b\"", R"("C:\\a \"b\"")"},
        JsonCase{"LineEnds", u"1.0.5\r\n", R"("1.0.5\r\n")"},
        JsonCase{"ShortEscapes", u"\t\b\f", R"("\t\b\f")"},
        JsonCase{"OtherControlCharacters", Text(u"\x01\x1f", 2) + Text(1, u'\0'), R"("\u0001\u001f\u0000")"},
        JsonCase{"ChineseAndSlashAsUtf8", u"龙城霸业/a b", "\"龙城霸业/a b\""},
        JsonCase{"CharacterOutsideTheBasicPlane", u"\U0001F409", "\"\xF0\x9F\x90\x89\""},
        JsonCase{"DeleteNeedsNoEscape", u"\x7f", "\"\x7f\""}),
    [](const testing::TestParamInfo<JsonCase>& info) { return std::string(info.param.name); });

TEST(SettingsAsJson, KeepsEveryKeyInItsOrderInOneLine) {
  const Settings settings = {{"appName", u"龙城霸业"}, {"version", u"1.0.5"}, {"loginVideo", u""}};
  EXPECT_EQ(settingsAsJson(settings),
            "{\"appName\": \"龙城霸业\", \"version\": \"1.0.5\", \"loginVideo\": \"\"}");
  // No settings still give a valid JSON object, not an empty text.
  EXPECT_EQ(settingsAsJson({}), "{}");
}

TEST(SettingsAsJson, OfAPackageReadAddsWhereFromWhatNeedsJavaAndWhyTheRestIsMissing) {
  const Settings settings = {{"appName", u"龙城"}, {"sdkDomain", u""}, {"port", u""}};
  ReadingNotes notes;
  notes.fromPackage = true;
  notes.needsJava = {"sdkDomain"};
  notes.missing = {{"port", u"安装包中没有 \"a.ini\""}};
  EXPECT_EQ(settingsAsJson(settings, notes),
            "{\"appName\": \"龙城\", \"sdkDomain\": \"\", \"port\": \"\", \"readFrom\": \"package\", "
            "\"needsJava\": [\"sdkDomain\"], \"missing\": {\"port\": \"安装包中没有 \\\"a.ini\\\"\"}}");
  // A project's settings keep today's object.
  EXPECT_EQ(settingsAsJson(settings, ReadingNotes{}), settingsAsJson(settings));
  notes.needsJava.clear();
  notes.missing.clear();
  EXPECT_EQ(settingsAsJson({}, notes), "{\"readFrom\": \"package\", \"needsJava\": [], \"missing\": {}}");
}

TEST(SettingsAsText, GivesOneLineASettingWithLineEndsShownAsEscapes) {
  const Settings settings = {{"appName", u"龙城 霸业"}, {"version", u"1.0.5\r\n"}, {"loginVideo", u""}};
  // The line end inside the version is printed as the characters \r\n, so a real line break only
  // ever ends a setting. An empty value keeps its line.
  EXPECT_EQ(settingsAsText(settings), "appName: 龙城 霸业\nversion: 1.0.5\\r\\n\nloginVideo: \n");
}

}  // namespace
}  // namespace pendrok::cli
