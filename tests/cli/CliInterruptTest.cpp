// Ctrl-C on the command line: SIGINT or SIGTERM while a tool runs ends the
// tools' whole process trees, keeps the project and every earlier package as
// they were, and ends pendrok-cli with status 130; a batch starts no new
// variant and lists the cancelled ones in its summary. A stand-in `java`,
// first in the search path, hangs without a word on apktool's repack (with a
// partial package where it was asked to write, and a child of its own) and is
// the real java for everything else.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "platform/Process.h"
#include "tests/app/ToolStandIns.h"
#include "tests/cli/CliProgram.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

namespace pendrok::cli_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class CliInterruptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::optional<Text> java = platform::findProgramInSearchPath(u"java");
    ASSERT_TRUE(java) << "java is not in the search path";
    fs::create_directories(standIns.path() / "bin");
    fs::create_directories(hung);
    // Each hung repack leaves a file in `hung` with its own and its child's ids.
    test::writeScript(standIns.path() / "bin" / "java",
                      "for argument in \"$@\"; do\n"
                      "  if [ \"$argument\" = b ]; then\n"
                      "    out=; previous=\n"
                      "    for a in \"$@\"; do [ \"$previous\" = -o ] && out=$a; previous=$a; done\n"
                      "    [ -n \"$out\" ] && mkdir -p \"$(dirname \"$out\")\" && echo partial > \"$out\"\n"
                      "    sleep 600 &\n"
                      "    echo $$ $! > " + quoted(hung) + "/$$.new && mv " + quoted(hung) + "/$$.new " + quoted(hung) + "/$$\n"
                      "    wait\n"
                      "    exit 1\n"
                      "  fi\n"
                      "done\n"
                      "exec " + quoted(test::fsPath(*java)) + " \"$@\"\n");
    const char* oldPath = std::getenv("PATH");
    path.emplace("PATH", (standIns.path() / "bin").string() + ":" + (oldPath ? oldPath : ""));
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, apk);
  }

  std::vector<long> hungProcesses() const {
    std::vector<long> ids;
    for (const fs::directory_entry& entry : fs::directory_iterator(hung)) {
      if (entry.path().extension() == ".new") continue;
      std::ifstream in(entry.path());
      for (long id = 0; in >> id;) ids.push_back(id);
    }
    return ids;
  }

  // Waits until `count` repacks hang; false when they never did (or the program ended).
  bool waitForHungRepacks(std::size_t count, const RunningCli& cli) {
    const auto giveUp = Clock::now() + 300s;
    while (hungProcesses().size() < 2 * count) {
      if (Clock::now() > giveUp || !processRunning(cli.pid())) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  static bool processRunning(int pid) { return !test::processGone(pid); }

  void expectNoToolLeft() {
    for (long id : hungProcesses()) EXPECT_TRUE(test::processEnds(id)) << "process " << id << " was left running";
  }

  test::TempDir standIns;
  test::TempDir work;
  const fs::path hung = standIns.path() / "hung";
  std::optional<test::ScopedVariable> path;
  CliProgram program;
  fs::path apk = work.path() / "client.apk";
  fs::path project = work.path() / "client";
};

class CliInterruptBySignal : public CliInterruptTest, public ::testing::WithParamInterface<int> {};

TEST_P(CliInterruptBySignal, EndsTheRepacksToolsKeepsTheEarlierPackageAndExits130) {
  ASSERT_EQ(program.run({"unpack", utf8Path(apk)}).exitStatus, 0);
  // A change outside assets/, so that apktool repacks the project.
  test::writeRaw(work.path() / "sdk.ini", "[rebrand]\nsdkDomain=sdk.north.example.com\n");
  ASSERT_EQ(program.run({"apply", utf8Path(apk), utf8Path(work.path() / "sdk.ini")}).exitStatus, 0);
  const fs::path earlier = project / "dist" / "client.apk";
  test::writeRaw(earlier, "the earlier package");

  std::unique_ptr<RunningCli> cli = program.start({"build", utf8Path(apk)});
  ASSERT_TRUE(waitForHungRepacks(1, *cli)) << cli->wait().err;
  const auto interrupted = Clock::now();
  ASSERT_TRUE(cli->signal(GetParam()));
  const CliRun run = cli->wait();
  const double seconds = std::chrono::duration<double>(Clock::now() - interrupted).count();
  RecordProperty("seconds_from_signal_to_exit", std::to_string(seconds));
  std::printf("from the signal to the exit: %.3f s\n", seconds);

  EXPECT_EQ(run.exitStatus, 130) << run.out << run.err;
  EXPECT_NE(run.out.find("已取消，apktool已结束"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("编译已取消"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("pendrok-cli: cancelled"), std::string::npos) << run.err;
  expectNoToolLeft();
  EXPECT_EQ(test::readRaw(earlier), "the earlier package");
  EXPECT_EQ(test::filesEndingIn(project, ".part"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, CliInterruptBySignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

TEST_F(CliInterruptTest, ABatchOfFourWithTwoRunningStartsNoOtherAndListsTheCancelled) {
  const fs::path changes = work.path() / "changes";
  const fs::path output = work.path() / "out";
  fs::create_directories(changes);
  fs::create_directories(output);
  std::vector<std::string> files;
  for (const char* variant : {"north", "south", "east", "west"}) {
    // A change of the code, so that apktool assembles each variant's code.
    test::writeRaw(changes / (std::string(variant) + ".ini"),
                   "[rebrand]\nsdkDomain = sdk." + std::string(variant) + ".example.com\n");
    files.push_back(utf8Path(changes / (std::string(variant) + ".ini")));
  }
  // An earlier batch's package, which this one must leave as it is.
  test::writeRaw(output / "north.apk", "the earlier north");

  std::vector<std::string> arguments{"batch", utf8Path(apk), utf8Path(output)};
  arguments.insert(arguments.end(), files.begin(), files.end());
  arguments.insert(arguments.end(), {"--jobs", "2"});
  std::unique_ptr<RunningCli> cli = program.start(arguments);
  ASSERT_TRUE(waitForHungRepacks(2, *cli)) << cli->wait().err;
  ASSERT_TRUE(cli->signal(SIGINT));
  const CliRun run = cli->wait();

  EXPECT_EQ(run.exitStatus, 130) << run.out << run.err;
  EXPECT_EQ(hungProcesses().size(), 4u) << "no third variant started its repack";
  expectNoToolLeft();
  // The summary: the two that ran were cancelled in their repack, the other two never began.
  std::multiset<std::string> results;
  for (const char* variant : {"north", "south", "east", "west"}) {
    const std::size_t row = run.out.find("\n" + std::string(variant) + " ");
    ASSERT_NE(row, std::string::npos) << variant << " is missing from the summary:\n" << run.out;
    const std::string line = run.out.substr(row + 1, run.out.find('\n', row + 1) - row - 1);
    results.insert(line.find("CANCELLED (build)") != std::string::npos       ? "build"
                   : line.find("CANCELLED (not started)") != std::string::npos ? "not started"
                                                                              : line);
  }
  EXPECT_EQ(results, (std::multiset<std::string>{"build", "build", "not started", "not started"})) << run.out;
  EXPECT_EQ(test::readRaw(output / "north.apk"), "the earlier north");
  for (const char* variant : {"south", "east", "west"}) {
    EXPECT_FALSE(fs::exists(output / (std::string(variant) + ".apk"))) << variant;
  }
  EXPECT_EQ(test::filesEndingIn(output, ".part"), std::vector<std::string>{});
  EXPECT_EQ(test::filesEndingIn(output / "work" / "variants", ".apk"), std::vector<std::string>{});
}

}  // namespace
}  // namespace pendrok::cli_test
