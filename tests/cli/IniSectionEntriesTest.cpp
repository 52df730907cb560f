// Every entry of one section of an INI text, as the change files of the
// command line are read.
#include <gtest/gtest.h>

#include "settings/IniProfile.h"

namespace pendrok {
namespace {

using Entries = std::vector<std::pair<Text, Text>>;

// The text mixes entries with the lines that must be skipped, and the neighbouring sections hold
// keys of their own, so an entry from the wrong section would show in the result.
TEST(IniSectionEntries, GivesTheSectionsEntriesInOrderWithValuesAsAReaderSeesThem) {
  const Text ini =
      u"[other]\r\n"
      u"appName=not this one\r\n"
      u"  [ Rebrand ]  \r\n"
      u"; a comment\r\n"
      u"# another comment\r\n"
      u"  appName  =  龙城 霸业  \r\n"
      u"a line without an equals sign\r\n"
      u"\r\n"
      u"quoted = \"  kept blanks  \"\r\n"
      u"single = 'one pair'\r\n"
      u"unbalanced = \"open\r\n"
      u"url = http://a.example/?x=1&y=2\r\n"
      u"empty =\r\n"
      u"appName = second\n"
      u"[next]\r\n"
      u"port=1\r\n";
  // The header `[ Rebrand ]` is found as `rebrand`: case and the blanks around the name do not
  // count. A value starts after the first equals sign, so the url keeps `?x=1&y=2`. Blanks go
  // before one pair of quotes does, which is why the quoted blanks survive, and a lone opening
  // quote stays. Both appName entries are kept.
  EXPECT_EQ(iniSectionEntries(ini, u"rebrand"),
            (Entries{{u"appName", u"龙城 霸业"},
                     {u"quoted", u"  kept blanks  "},
                     {u"single", u"one pair"},
                     {u"unbalanced", u"\"open"},
                     {u"url", u"http://a.example/?x=1&y=2"},
                     {u"empty", u""},
                     {u"appName", u"second"}}));
}

TEST(IniSectionEntries, IsEmptyForAMissingOrEmptySection) {
  EXPECT_TRUE(iniSectionEntries(u"[other]\nkey=value\n", u"rebrand").empty());
  EXPECT_TRUE(iniSectionEntries(u"key=value before any section\n", u"rebrand").empty());
  EXPECT_TRUE(iniSectionEntries(u"[rebrand]\n[other]\nkey=value\n", u"rebrand").empty());
  EXPECT_TRUE(iniSectionEntries(u"", u"rebrand").empty());
}

TEST(IniSectionEntries, ReadsOnlyTheFirstOfTwoSectionsOfOneName) {
  EXPECT_EQ(iniSectionEntries(u"[rebrand]\na=1\n[rebrand]\nb=2\n", u"rebrand"), (Entries{{u"a", u"1"}}));
}

TEST(IniSectionEntries, CutsAValueToTheLongestAReaderReturns) {
  // Five characters over the limit: the entry must still come back, with exactly kIniValueLimit
  // characters.
  const Text longValue(kIniValueLimit + 5, u'x');
  const Entries entries = iniSectionEntries(u"[rebrand]\nappName=" + longValue + u"\n", u"rebrand");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second, longValue.substr(0, kIniValueLimit));
}

}  // namespace
}  // namespace pendrok
