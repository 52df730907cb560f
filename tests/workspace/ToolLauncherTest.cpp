// The apktool launcher of the build (cmake/JavaTools.cmake): its stored
// manifest names the version of the apktool it runs, so Pendrok learns that
// version without starting java, and the answer is the one java would give.
#include <gtest/gtest.h>

#include <optional>

#include "platform/Files.h"
#include "workspace/CommandRunner.h"
#include "workspace/Workspace.h"
#include "workspace/tools/Apktool.h"
#include "workspace/tools/JavaLocale.h"

namespace pendrok {
namespace {

TEST(ToolLauncher, DeclaresTheVersionThatApktoolPrints) {
  const Text jar = programPath(Text(PENDROK_TOOLS_DIR, PENDROK_TOOLS_DIR + sizeof PENDROK_TOOLS_DIR - 1),
                               ProgramFile::ApktoolForUnpack);
  const std::optional<Bytes> bytes = platform::readWholeFile(jar);
  ASSERT_TRUE(bytes);
  const std::optional<Bytes> declared = Apktool::declaredVersion(*bytes);
  ASSERT_TRUE(declared) << "the launcher's manifest names no version, or is compressed";

  CommandLine ask = javaJarCommand(jar, JavaTool::ApktoolBuild);
  ask.arg(u"--version");
  const CapturedRun run = runCapturingOutput(ask);
  ASSERT_TRUE(run.ran);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // apktool may print a suffix ("2.7.0-dirty").
  EXPECT_TRUE(run.output.starts_with(*declared)) << *declared << " against " << run.output;
  EXPECT_EQ(Apktool::versionAcceptsUseAapt1(*declared), Apktool::versionAcceptsUseAapt1(run.output));
}

}  // namespace
}  // namespace pendrok
