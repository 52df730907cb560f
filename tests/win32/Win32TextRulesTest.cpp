// The Win32 kit's rules for text: line ends in the log, button captions of a message box.
#include <gtest/gtest.h>

#include "ui/win32/LogLineEnds.h"
#include "ui/win32/MessageBoxes.h"

namespace pendrok::ui::win32 {
namespace {

TEST(LogLineEnds, EveryLoneLfOrCrBecomesCrLfAndCrLfStays) {
  EXPECT_EQ(withCrLfLineEnds(u"a\r\nb", 0), u"a\r\nb");
  EXPECT_EQ(withCrLfLineEnds(u"a\nb\nc", 0), u"a\r\nb\r\nc");
  EXPECT_EQ(withCrLfLineEnds(u"a\rb", 0), u"a\r\nb");
  EXPECT_EQ(withCrLfLineEnds(u"\n\n", 0), u"\r\n\r\n");
  EXPECT_EQ(withCrLfLineEnds(u"\r\r\n", 0), u"\r\n\r\n");
  EXPECT_EQ(withCrLfLineEnds(u"\n\r", 0), u"\r\n\r");
  EXPECT_EQ(withCrLfLineEnds(u"日志", 0), u"日志");
  EXPECT_EQ(withCrLfLineEnds(u"", u'\r'), u"");
}

TEST(LogLineEnds, ACrAtTheEndOfOneAppendIsCompletedByTheNext) {
  // The CR stays as it is until the next append says what it was.
  EXPECT_EQ(withCrLfLineEnds(u"progress\r", 0), u"progress\r");
  EXPECT_EQ(withCrLfLineEnds(u"\nnext", u'\r'), u"\nnext");    // the two halves of a CR LF
  EXPECT_EQ(withCrLfLineEnds(u"next", u'\r'), u"\nnext");      // it was a lone CR
  EXPECT_EQ(withCrLfLineEnds(u"\rnext", u'\r'), u"\n\r\nnext");
  EXPECT_EQ(withCrLfLineEnds(u"\nnext", u'x'), u"\r\nnext");
}

TEST(MessageBoxButtons, CaptionsAreSplitOnDoubleAmpersandsAndEmptyOnesLeftOut) {
  EXPECT_EQ(buttonCaptions(u"确认"), std::vector<Text>{u"确认"});
  EXPECT_EQ(buttonCaptions(u"是&&否"), (std::vector<Text>{u"是", u"否"}));
  EXPECT_EQ(buttonCaptions(u"&&确认&&&&"), std::vector<Text>{u"确认"});
  EXPECT_EQ(buttonCaptions(u"A&B"), std::vector<Text>{u"A&B"});
  EXPECT_TRUE(buttonCaptions(u"").empty());
}

}  // namespace
}  // namespace pendrok::ui::win32
