// The program itself, started as the operator starts it.
#include <gtest/gtest.h>

#include "platform/Process.h"
#include "tests/support/TestSupport.h"

namespace pendrok {
namespace {

TEST(PendrokStartup, RefusesToStartWithoutAFontForSimplifiedChineseAndSaysSo) {
  test::TempDir directory;
  // A font configuration that knows no font at all.
  test::writeRaw(directory.path() / "fonts.conf",
                 "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
                 "<dir>" + (directory.path() / "no-fonts").string() + "</dir>"
                 "<cachedir>" + (directory.path() / "cache").string() + "</cachedir></fontconfig>");
  platform::ProcessSpec spec;
  spec.program = test::u(PENDROK_EXECUTABLE);
  // The offscreen platform lets the program start without a display, so the missing font is what
  // stops it.
  spec.extraEnvironment = {{u"FONTCONFIG_FILE", directory.file("fonts.conf")},
                           {u"QT_QPA_PLATFORM", u"offscreen"}};
  std::string output;
  // Output may arrive in several pieces, so it is joined before the search; the message could be
  // split between two of them.
  platform::ProcessOutcome outcome = platform::runProcess(spec, [&](BytesView chunk) { output += chunk; });
  // Tells a program that could not be started from one that ran and refused with exit code 1.
  ASSERT_TRUE(outcome.ran);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(output.find("no installed font covers Simplified Chinese"), std::string::npos) << output;
}

}  // namespace
}  // namespace pendrok
