#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/ui/MainWindowControls.h"
#include "ui/DesignData.h"

namespace pendrok::ui {
namespace {

using test::kExpectedControls;

TEST(EmbeddedDesign, HasTheMainWindowsTitleAndPlace) {
  std::string error;
  std::optional<WindowDesign> design = parseDesignData(embeddedDesignData(), &error);
  ASSERT_TRUE(design) << error;
  EXPECT_EQ(design->title, u"Pendrok");
  EXPECT_EQ(design->left, 613);
  EXPECT_EQ(design->top, 342);
  EXPECT_EQ(design->width, 1296);
  EXPECT_EQ(design->height, 650);
}

// Controls are compared by index, so a change of order fails even when the same controls are
// present.
TEST(EmbeddedDesign, ListsEveryControlInDesignOrderWithItsCaptionContainerAndGeometry) {
  std::optional<WindowDesign> design = parseDesignData(embeddedDesignData());
  ASSERT_TRUE(design);
  // Fatal on purpose: with fewer controls than expected, the loop would index past the end.
  ASSERT_EQ(design->controls.size(), kExpectedControls.size());
  for (std::size_t i = 0; i < kExpectedControls.size(); ++i) {
    const test::ExpectedControl& expected = kExpectedControls[i];
    const ControlDesign& actual = design->controls[i];
    // Adds the control's name to failures inside the loop, which would otherwise show bare values.
    SCOPED_TRACE(test::utf8(Text(expected.name)));
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.kind, expected.kind);
    EXPECT_EQ(actual.caption, expected.caption);
    EXPECT_EQ(actual.container, expected.container);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.disabled, expected.disabled);
    // Multiline is not read from the expected table: this one control must have it and the others
    // must not.
    EXPECT_EQ(actual.multiline, expected.name == u"编辑框EX_信息显示");
  }
}

// Compares edges, not heights: the batch group starts at the first stage's top and ends at the
// last stage's bottom. A top of 10 and a height of 50 put that bottom at 60.
TEST(EmbeddedDesign, TheBatchsGroupStandsLevelWithTheStagesFirstToLast) {
  std::optional<WindowDesign> design = parseDesignData(embeddedDesignData());
  ASSERT_TRUE(design);
  auto named = [&](std::u16string_view name) {
    for (const ControlDesign& control : design->controls) {
      if (control.name == name) return control;
    }
    // A fatal assertion cannot be used in a lambda that returns a value, so the failure is
    // recorded and an empty control returned.
    ADD_FAILURE() << test::utf8(Text(name)) << " is missing";
    return ControlDesign{};
  };
  const ControlDesign batch = named(u"分组框EX_批量");
  const ControlDesign first = named(u"分组框EX_反编译");
  const ControlDesign last = named(u"分组框EX_编译签名");
  EXPECT_EQ(batch.top, first.top);
  EXPECT_EQ(batch.top + batch.height, last.top + last.height);
}

// Fields are separated by tabs: after the keyword come the title text, left, top, width and
// height.
constexpr char kTitle[] = "title\tT\t1\t2\t300\t200\n";
// A control line holds name, kind, caption, container, left, top, width, height and flags. The
// window's container is empty, as nothing encloses it.
constexpr char kWindow[] = "W\twindow\tcaption\t\t1\t2\t300\t200\t\n";

// The group line leaves out the flags field and ends in CR LF, so its height of 50 parses only if
// the carriage return is dropped. The edit box shows that a position may be negative.
TEST(DesignData, ReadsCommentsBlankLinesCrLfAndOptionalFlags) {
  std::string text = std::string("# comment\r\n\r\n") + kTitle + kWindow +
                     "G\tgroupbox\tg\tW\t5\t6\t100\t50\r\n"
                     "E\teditbox\t\tG\t-3\t4\t10\t20\tdisabled,multiline\n";
  std::string error;
  std::optional<WindowDesign> design = parseDesignData(text, &error);
  ASSERT_TRUE(design) << error;
  ASSERT_EQ(design->controls.size(), 3u);
  const ControlDesign& edit = design->controls[2];
  EXPECT_EQ(edit.container, u"G");
  EXPECT_EQ(edit.left, -3);
  EXPECT_TRUE(edit.disabled);
  EXPECT_TRUE(edit.multiline);
  EXPECT_EQ(design->controls[1].caption, u"g");
  EXPECT_FALSE(design->controls[1].disabled);
}

// `what` also becomes part of the test's name.
struct BadDesign {
  const char* what;
  std::string text;
  int line;  // the line the error names; 0: the error is at the end of the text
};

class DesignDataRejects : public ::testing::TestWithParam<BadDesign> {};

TEST_P(DesignDataRejects, AMalformedDesignAndNamesTheLine) {
  std::string error;
  EXPECT_FALSE(parseDesignData(GetParam().text, &error));
  std::string where = GetParam().line ? "line " + std::to_string(GetParam().line) + ":" : "end of design:";
  // rfind from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(error.rfind(where, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesignDataRejects,
    ::testing::Values(
        BadDesign{"no title line", std::string(kWindow), 1},
        BadDesign{"empty text", "", 0},
        BadDesign{"only comments", "# nothing\n", 0},
        BadDesign{"title without controls", std::string(kTitle), 0},
        BadDesign{"title with a bad size", "title\tT\t1\t2\tx\t200\n", 1},
        BadDesign{"unknown kind", std::string(kTitle) + kWindow + "B\tslider\t\tW\t1\t1\t1\t1\t\n", 3},
        BadDesign{"repeated name", std::string(kTitle) + kWindow + "B\tbutton\t\tW\t1\t1\t1\t1\t\nB\tlabel\t\tW\t1\t1\t1\t1\t\n", 4},
        BadDesign{"undeclared container", std::string(kTitle) + kWindow + "B\tbutton\t\tG\t1\t1\t1\t1\t\n", 3},
        BadDesign{"container declared later", std::string(kTitle) + kWindow + "B\tbutton\t\tG\t1\t1\t1\t1\t\nG\tgroupbox\t\tW\t1\t1\t1\t1\t\n", 3},
        BadDesign{"container that is a button", std::string(kTitle) + kWindow + "B\tbutton\t\tW\t1\t1\t1\t1\t\nL\tlabel\t\tB\t1\t1\t1\t1\t\n", 4},
        BadDesign{"control before the window", std::string(kTitle) + "B\tbutton\t\tW\t1\t1\t1\t1\t\n", 2},
        BadDesign{"second window", std::string(kTitle) + kWindow + "V\twindow\t\t\t1\t1\t1\t1\t\n", 3},
        BadDesign{"too few fields", std::string(kTitle) + kWindow + "B\tbutton\t\tW\t1\t1\t1\n", 3},
        BadDesign{"too many fields", std::string(kTitle) + kWindow + "B\tbutton\t\tW\t1\t1\t1\t1\t\tx\n", 3},
        BadDesign{"number with trailing text", std::string(kTitle) + kWindow + "B\tbutton\t\tW\t1px\t1\t1\t1\t\n", 3},
        BadDesign{"negative size", std::string(kTitle) + kWindow + "B\tbutton\t\tW\t1\t1\t-1\t1\t\n", 3},
        BadDesign{"unknown flag", std::string(kTitle) + kWindow + "B\tbutton\t\tW\t1\t1\t1\t1\thidden\n", 3},
        BadDesign{"multi-line button", std::string(kTitle) + kWindow + "B\tbutton\t\tW\t1\t1\t1\t1\tmultiline\n", 3},
        BadDesign{"empty name", std::string(kTitle) + kWindow + "\tbutton\t\tW\t1\t1\t1\t1\t\n", 3}),
    [](const ::testing::TestParamInfo<BadDesign>& info) {
      // Test names may not hold spaces or hyphens, so "multi-line button" becomes
      // multi_line_button. Descriptions must still differ after this, because GoogleTest needs
      // unique names.
      std::string name;
      for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace pendrok::ui
