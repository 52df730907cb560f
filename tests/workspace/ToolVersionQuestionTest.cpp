// The apktool version question to java: its answers are shared by every
// thread, but a java that hangs holds up only the run that asked it. A
// stand-in `java`, first in the search path, hangs on the question for one
// program directory until the test lets it go, and answers at once for another.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "tests/app/ToolStandIns.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"
#include "workspace/tools/Apktool.h"

namespace pendrok {
namespace {

using namespace std::chrono_literals;

TEST(ToolVersionQuestion, AHungJavaHoldsUpNoOtherQuestion) {
  test::TempDir standIns;
  test::TempDir slow;
  test::TempDir quick;
  // Jars without a stored manifest: java must be asked.
  test::writeRaw(slow.path() / "apktool.jar", "no manifest here");
  test::writeRaw(quick.path() / "apktool.jar", "no manifest here");
  const std::string release = (standIns.path() / "release").string();
  test::writeScript(standIns.path() / "java",
                    "case \"$*\" in\n"
                    "  *" + slow.path().string() + "*)\n"
                    "    while [ ! -e '" + release + "' ]; do sleep 0.05; done\n"
                    "    echo 2.7.0 ;;\n"
                    "  *) echo 2.9.3 ;;\n"
                    "esac\n");
  test::ScopedVariable path("PATH", standIns.path().string() + ":" + std::getenv("PATH"));

  auto hung = std::async(std::launch::async, [&] { return Apktool::acceptsUseAapt1(slow.text() + u"/"); });
  std::this_thread::sleep_for(300ms);  // the first question is under way
  auto other = std::async(std::launch::async, [&] { return Apktool::acceptsUseAapt1(quick.text() + u"/"); });
  ASSERT_EQ(other.wait_for(30s), std::future_status::ready) << "the second question waited for the hung one";
  EXPECT_TRUE(other.get()) << "apktool 2.9.3 takes --use-aapt1";
  EXPECT_EQ(hung.wait_for(0s), std::future_status::timeout);

  test::writeRaw(standIns.path() / "release", "");
  ASSERT_EQ(hung.wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(hung.get()) << "apktool 2.7.0 does not";
  // Both answers are kept: no java is asked again.
  test::writeScript(standIns.path() / "java", "exit 3\n");
  EXPECT_FALSE(Apktool::acceptsUseAapt1(slow.text() + u"/"));
  EXPECT_TRUE(Apktool::acceptsUseAapt1(quick.text() + u"/"));
}

}  // namespace
}  // namespace pendrok
