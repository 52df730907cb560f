// Faults while a job's tool runs: the tool killed in mid-run, the project
// directory deleted under it, and a second job asked for while it holds the
// project. A stand-in `java`, first in the search path, holds the first repack
// it is asked for until the test lets it go (or kills it); every other run,
// and the held one once let go, is the real java.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/Process.h"
#include "tests/cli/CliProgram.h"
#include "tests/app/ToolStandIns.h"
#include "tests/road/UnpackedSample.h"
#include "tests/support/ScopedEnvironment.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

const Text kBusyLine = u"\r\n有任务正在运行，请等待其结束后再操作\r\n";

const char16_t* const kJobButtons[] = {u"按钮EX_反编译", u"按钮EX_编译", u"按钮EX_签名", u"按钮EX_热更修改",
                                       u"按钮EX_apk选择"};

// For paths put into the shell script: single quotes keep blanks and dollar signs literal. The
// path must not contain a single quote itself.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class HeldToolTest : public UnpackedSampleTest {
 protected:
  void SetUp() override {
    UnpackedSampleTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the set-up would go on with a half-made fixture.
    if (HasFatalFailure()) return;
    const std::optional<Text> java = platform::findProgramInSearchPath(u"java");
    ASSERT_TRUE(java) << "java is not in the search path";
    fs::create_directories(standIns.path() / "bin");
    // Each apktool command (not the version question) leaves a line in `runs`.
    test::writeScript(standIns.path() / "bin" / "java",
                      "held=\n"
                      "for argument in \"$@\"; do\n"
                      "  case \"$argument\" in\n"
                      "    --version) ;;\n"
                      "    b|d) echo \"$argument\" >> " + quoted(runs) + ";\n"
                      "         if [ \"$argument\" = b ] && [ ! -e " + quoted(held) + " ]; then held=1; fi ;;\n"
                      "  esac\n"
                      "done\n"
                      "if [ -n \"$held\" ]; then\n"
                      "  : > " + quoted(this->held) + "\n"
                      "  echo $$ > " + quoted(pidFile) + ".new && mv " + quoted(pidFile) + ".new " + quoted(pidFile) + "\n"
                      "  echo 'I: held by the test'\n"
                      "  while [ ! -e " + quoted(release) + " ]; do sleep 0.05; done\n"
                      "fi\n"
                      "exec " + quoted(test::fsPath(*java)) + " \"$@\"\n");
    const char* oldPath = std::getenv("PATH");
    path.emplace("PATH", (standIns.path() / "bin").string() + ":" + (oldPath ? oldPath : ""));
  }

  void TearDown() override {
    // Never leave the stand-in waiting, whatever the test did.
    test::writeRaw(release, "");
    // The release file must be written before this wait, or a held script would loop on and the
    // wait would not return. The form may be missing when SetUp stopped early.
    if (road) road->waitForJobs();
  }

  // Waits until the stand-in holds the repack; its process id.
  pid_t heldTool() {
    // Waits at most 1200 times 50 ms, one minute. The script writes the id under another name and
    // renames it, so a pid file that exists is already complete.
    for (int attempt = 0; attempt < 1200 && !fs::exists(pidFile); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!fs::exists(pidFile)) {
      ADD_FAILURE() << "the repack never started:\n" << test::utf8(road->log());
      // Callers must check for 0 before they signal: kill with process id 0 reaches the whole
      // process group of the test.
      return 0;
    }
    // The number is the shell's own id; exec keeps it, so it would also name the real java once
    // the script is let go.
    return static_cast<pid_t>(std::stol(test::readRaw(pidFile)));
  }

  // No file yet means no apktool command was run, which reads as an empty string.
  std::string apktoolRuns() const { return fs::exists(runs) ? test::readRaw(runs) : std::string(); }

  void expectButtonsEnabled() {
    for (const char16_t* button : kJobButtons) EXPECT_TRUE(road->kit().isEnabled(button)) << test::utf8(button);
  }

  // Has to precede the paths below, which are built from it as the members are initialised.
  test::TempDir standIns;
  const fs::path runs = standIns.path() / "runs";
  // Made by the first repack that is held and not removed afterwards, so later repacks in the same
  // test go straight to the real java.
  const fs::path held = standIns.path() / "held";
  const fs::path pidFile = standIns.path() / "pid";
  const fs::path release = standIns.path() / "release";
  const fs::path buildOutput = project / "dist" / "client.apk";
  std::optional<test::ScopedVariable> path;
};

TEST_F(HeldToolTest, AKilledRepackFailsAndTheNextOneGoesThrough) {
  const TreeSnapshot before = projectSnapshot();
  ASSERT_TRUE(road->press(u"按钮EX_编译"));
  const pid_t tool = heldTool();
  ASSERT_GT(tool, 0);
  EXPECT_FALSE(road->kit().isEnabled(u"按钮EX_编译"));
  // SIGKILL cannot be caught, so the script ends inside its waiting loop and never reaches the
  // real java.
  ASSERT_EQ(::kill(tool, SIGKILL), 0);
  road->waitForJobs();

  EXPECT_EQ(road->kit().lastActivitySucceeded(), false) << test::utf8(road->log());
  expectButtonsEnabled();
  EXPECT_FALSE(fs::exists(buildOutput));
  EXPECT_EQ(differences(before, projectSnapshot()), std::vector<std::string>{});

  // Nothing was lost: the same project repacks.
  ASSERT_TRUE(road->press(u"按钮EX_编译"));
  road->waitForJobs();
  EXPECT_EQ(road->kit().lastActivitySucceeded(), true) << test::utf8(road->log());
  EXPECT_TRUE(fs::is_regular_file(buildOutput));
  // One line for the killed repack, which was noted before it was held, and one for the repack
  // that went through.
  EXPECT_EQ(apktoolRuns(), "b\nb\n");
}

TEST_F(HeldToolTest, AKilledRepackFailsTheCommandLine) {
  const cli_test::CliProgram cli;
  const TreeSnapshot before = projectSnapshot();
  // The command line run below blocks until the program ends, so the kill has to come from another
  // thread. If no repack shows up, that thread writes the release file instead, so that a late one
  // is not held forever.
  std::thread killer([this] {
    const pid_t tool = heldTool();
    if (tool > 0) {
      ::kill(tool, SIGKILL);
    } else {
      test::writeRaw(release, "");
    }
  });
  const cli_test::CliRun run = cli.run({"build", cli_test::utf8Path(apk)});
  killer.join();

  EXPECT_NE(run.exitStatus, 0) << run.out << run.err;
  // Shells report a death by signal as 128 plus its number, 137 for SIGKILL, so a status below 128
  // is the program's own.
  EXPECT_LT(run.exitStatus, 128) << "pendrok-cli itself ends normally";
  EXPECT_FALSE(fs::exists(buildOutput));
  EXPECT_EQ(differences(before, projectSnapshot()), std::vector<std::string>{});
}

TEST_F(HeldToolTest, AProjectDeletedDuringTheRepackFailsItAndTheFormGoesOn) {
  ASSERT_TRUE(road->press(u"按钮EX_编译"));
  ASSERT_GT(heldTool(), 0);
  fs::remove_all(project);
  test::writeRaw(release, "");
  road->waitForJobs();

  EXPECT_EQ(road->kit().lastActivitySucceeded(), false) << test::utf8(road->log());
  EXPECT_FALSE(fs::exists(buildOutput));
  expectButtonsEnabled();

  // The form keeps working, and reports what it cannot do as failures: a
  // change has no project left to change.
  const int failures = road->form().log().failures();
  std::size_t mark = road->logMark();
  ASSERT_TRUE(road->press(u"按钮EX_热更修改"));
  EXPECT_EQ(road->logSince(mark), u"\r\n修改失败，还没有项目：" + test::textPath(project) + u" 不存在，请先反编译\r\n");
  EXPECT_EQ(road->form().log().failures(), failures + 1);
  ASSERT_TRUE(road->press(u"按钮EX_签名"));
  road->waitForJobs();
  EXPECT_EQ(road->kit().lastActivitySucceeded(), false);
  ASSERT_EQ(road->messageBoxes().size(), 1u);
  EXPECT_EQ(road->messageBoxes()[0].message, u"apk不存在，无法签名");
  EXPECT_FALSE(fs::exists(project)) << "nothing recreates the deleted project";
  expectButtonsEnabled();
}

TEST_F(HeldToolTest, ASecondJobWhileTheRepackRunsIsRefusedAndApktoolRunsOnce) {
  ASSERT_TRUE(road->press(u"按钮EX_编译"));
  ASSERT_GT(heldTool(), 0);

  EXPECT_FALSE(road->press(u"按钮EX_签名")) << "the button is disabled";
  for (const char16_t* button : {u"按钮EX_签名", u"按钮EX_编译", u"按钮EX_反编译"}) {
    SCOPED_TRACE(test::utf8(button));
    // A click already on its way when the button was disabled.
    const std::size_t mark = road->logMark();
    const int failures = road->form().log().failures();
    road->form().onButtonClicked(road->form().controlByName(button));
    EXPECT_EQ(road->logSince(mark), kBusyLine);
    EXPECT_EQ(road->form().log().failures(), failures + 1);
  }
  EXPECT_EQ(road->form().jobs().runningJobs(), 1);

  test::writeRaw(release, "");
  road->waitForJobs();
  EXPECT_EQ(road->kit().lastActivitySucceeded(), true) << test::utf8(road->log());
  // The choice's reading of the settings, then the repack.
  EXPECT_EQ(road->kit().startedActivities(), (std::vector<Text>{u"读取设置", u"编译"}))
      << "the refused jobs never started";
  EXPECT_EQ(apktoolRuns(), "b\n");
  EXPECT_FALSE(fs::exists(programDirectory.keystore())) << "the refused signing made no keystore";
  EXPECT_TRUE(fs::is_regular_file(buildOutput));
  expectButtonsEnabled();
}

}  // namespace
}  // namespace pendrok::road
