#include "settings/TextOperations.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/support/TestSupport.h"

namespace pendrok {
namespace {

struct FindCase {
  Text text;
  Text needle;
  int start;
  int expected;
};

TEST(FindText, FollowsTheSearchRules) {
  const FindCase cases[] = {
      {u"abc", u"", 5, -1},  // start beyond the end
      {u"abc", u"", 2, 2},
      {u"abc", u"", 3, 3},   // an empty needle at the very end
      {u"abc", u"", -3, 0},
      {u"abc", u"c", 3, -1},  // nothing left from the start
      {u"abc", u"a", -4, 0},
      {u"abcabc", u"bc", 2, 4},
      {u"abc", u"abcd", 0, -1},
      {u"abc", u"C", 0, -1},  // case-sensitive
      {u"", u"", 0, 0},
      {u"", u"a", 0, -1},
      {u"ab\u00e9c", u"\u00e9", 0, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findText(c.text, c.needle, c.start), c.expected)
        << test::utf8(c.text) << " / " << test::utf8(c.needle) << " from " << c.start;
  }
}

struct SubCase {
  int start;
  int count;
  Text expected;
};

TEST(SubText, ClipsToTheText) {
  const SubCase cases[] = {
      {2, -1, u""}, {-3, 5, u"ab"}, {4, 10, u"ef"}, {0, 0, u""},
      {6, 1, u""},  {0, 6, u"abcdef"}, {1, INT_MAX, u"bcdef"}, {INT_MAX, INT_MAX, u""},
      {INT_MIN, INT_MAX, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(subText(u"abcdef", c.start, c.count), c.expected) << c.start << "," << c.count;
  }
}

struct BetweenCase {
  Text text;
  Text anchor;
  Text opening;
  Text closing;
  Text expected;
};

TEST(TextBetween, UsesAMissingPositionAsItStands) {
  const BetweenCase cases[] = {
      {u"x=(1) y=(2)", u"y", u"(", u")", u"2"},
      {u"x=(1) y=(2)", u"z", u"(", u")", u"1"},  // missing anchor: search from the start
      {u"x=(1) y=(2)", u"y", u"(", u"]", u""},   // missing closing delimiter
      {u"x=(1) y=(2)", u"", u"(", u")", u"1"},   // empty anchor
      {u"ab)cd", u"", u"(", u")", u"ab"},         // missing opening: from the start
      {u"k=\"v a\" w=\"z\"", u"w", u"\"", u"\"", u"z"},
      {u"<a> <b>", u"<b", u">", u"<", u""},       // no closing after the opening
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textBetween(c.text, c.anchor, c.opening, c.closing), c.expected)
        << test::utf8(c.text) << " anchor " << test::utf8(c.anchor);
  }
}

struct RangeCase {
  int start;
  int count;
  Text replacement;
  Text expected;
};

TEST(ReplaceRange, RemovesAndInserts) {
  const RangeCase cases[] = {
      {3, 0, u"d", u"abcd"},   // start at the end appends
      {4, 0, u"d", u"abc"},    // start beyond the end changes nothing
      {1, 1, u"XY", u"aXYc"},
      {1, 100, u"", u"a"},
      {-2, 3, u"X", u"Xbc"},   // negative start: from 0 up to start + count
      {1, -5, u"X", u"aXbc"},  // nothing removed, still inserted
      {0, INT_MAX, u"z", u"z"},
  };
  for (const auto& c : cases) {
    Text text = u"abc";
    replaceRange(text, c.start, c.count, c.replacement);
    EXPECT_EQ(text, c.expected) << c.start << "," << c.count;
  }
}

struct AllCase {
  Text text;
  Text oldText;
  Text newText;
  Text expected;
};

TEST(ReplaceAll, NeverScansInsertedText) {
  const AllCase cases[] = {
      {u"aaaa", u"aa", u"a", u"aa"},
      {u"aa", u"a", u"aa", u"aaaa"},
      {u"aaa", u"aa", u"b", u"ba"},  // matches never overlap
      {u"abc", u"", u"x", u"abc"},
      {u"", u"a", u"b", u""},
      {u"ab", u"abc", u"x", u"ab"},
      {u"a.b.c", u".", u"::", u"a::b::c"},
      {u"xAx", u"a", u"b", u"xAx"},  // case-sensitive
      {u"abab", u"ab", u"", u""},
      {u"old.host:80 old.host", u"old.host", u"new.host", u"new.host:80 new.host"},
  };
  for (const auto& c : cases) {
    Text text = c.text;
    replaceAll(text, c.oldText, c.newText);
    EXPECT_EQ(text, c.expected) << test::utf8(c.text);
  }
}

}  // namespace
}  // namespace pendrok
