// The command runner with real child processes.
#include "workspace/CommandRunner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support/TestSupport.h"
#include "tests/workspace/RecordingSinks.h"
#include "tests/workspace/RunnerTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "workspace/OperatorEnvironment.h"

namespace pendrok {
namespace {

using test::RecordingSinks;
using test::shell;
using test::TempDir;

class CommandRunnerTest : public testing::Test {
 protected:
  CommandRunnerTest() { runner_.bindOutput(sinks_.factory()); }

  // Runs the script and returns everything it wrote; expects one run.
  std::string outputOf(const CommandLine& command, int* exitCode = nullptr) {
    EXPECT_TRUE(runner_.run(command, exitCode));
    auto runs = sinks_.runs();
    return runs.empty() ? std::string() : runs.back()->output();
  }

  // Declared before runner_, so it is destroyed after it: the factory bound in the constructor
  // never outlives the recorder it came from.
  RecordingSinks sinks_;
  CommandRunner runner_;
};

TEST_F(CommandRunnerTest, EmptyCommandIsNotRun) {
  int exitCode = 77;
  EXPECT_FALSE(runner_.run(CommandLine(), &exitCode));
  // 77 is a marker no run here produces. Finding it again shows that run leaves exitCode alone
  // when it returns false.
  EXPECT_EQ(exitCode, 77);
  EXPECT_TRUE(sinks_.runs().empty());
}

TEST_F(CommandRunnerTest, ProgramThatCannotBeStartedGivesFalseAndNoOutput) {
  TempDir dir;
  test::writeRaw(dir.path() / "plain.txt", "echo should not run\n");
  // A bare name that is not found, a missing absolute path, a text file and a directory. If the
  // text file were handed to a shell instead, its echo would leave a recorded run.
  const Text programs[] = {u"pendrok-no-such-program", u"/nonexistent/pendrok/tool",
                           dir.file("plain.txt"), dir.text()};
  for (const Text& program : programs) {
    int exitCode = 77;
    EXPECT_FALSE(runner_.run(CommandLine(program).arg(u"x"), &exitCode)) << test::utf8(program);
    EXPECT_EQ(exitCode, 77);
  }
  EXPECT_TRUE(sinks_.runs().empty());
}

TEST_F(CommandRunnerTest, LargeOutputArrivesInOrderInChunksOfAtMost4096Bytes) {
  std::string expected;
  for (int i = 1; i <= 5000; ++i) expected += std::to_string(i) + "\n";

  EXPECT_EQ(outputOf(CommandLine(u"/usr/bin/seq").arg(u"1").arg(u"5000")), expected);

  auto runs = sinks_.runs();
  ASSERT_EQ(runs.size(), 1u);
  const auto& run = *runs[0];
  // The numbers 1 to 5000 with their line ends take 18 + 270 + 3600 + 20005 = 23893 bytes. 23893 /
  // 4096 is 5, so at least 6 chunks are needed.
  EXPECT_GE(run.chunks.size(), expected.size() / 4096 + 1);
  for (const auto& chunk : run.chunks) EXPECT_LE(chunk.size(), 4096u);
  // The sink is called on the thread that called run, so a caller needs no locking between its own
  // code and its sink.
  EXPECT_EQ(run.thread, std::this_thread::get_id());
  EXPECT_EQ(run.finishCalls, 1);
  EXPECT_FALSE(run.chunkAfterFinish);
}

TEST_F(CommandRunnerTest, EachChunkIsHandedOnWhileTheChildStillRuns) {
  // The child goes on only once the sink has seen its first chunk.
  TempDir dir;
  auto seen = dir.path() / "seen";
  // Replaces the factory bound by the fixture. The callback creates the file the script waits for,
  // so a runner that held output back until the child ended would record " timeout".
  runner_.bindOutput(sinks_.factory([&](BytesView) { test::touch(seen); }));
  std::string script = std::string(test::kWaitForFile) +
                       "printf first; if waitFor \"$1\"; then printf ' seen'; else printf ' timeout'; fi";
  EXPECT_EQ(outputOf(shell(script, {seen.string()})), "first seen");
}

TEST_F(CommandRunnerTest, StandardErrorAndOutputShareOneStreamInWritingOrder) {
  // The order survives only when both descriptors lead into the same pipe; two pipes read
  // separately could not tell which digit was written first.
  EXPECT_EQ(outputOf(shell("printf 1; printf 2 >&2; printf 3; printf 4 >&2; printf 5")), "12345");
}

TEST_F(CommandRunnerTest, SilentChildRunsWithoutOutput) {
  int exitCode = -1;
  EXPECT_TRUE(runner_.run(CommandLine(u"/bin/true"), &exitCode));
  EXPECT_EQ(exitCode, 0);
  for (const auto& run : sinks_.runs()) EXPECT_TRUE(run->chunks.empty());
}

TEST_F(CommandRunnerTest, FailingChildStillCountsAsRunAndReportsItsStatus) {
  // A child ended by a signal reports 128 plus the signal number, as shells do: SIGTERM is 15,
  // which gives 143.
  const std::pair<const char*, int> cases[] = {
      {"exit 0", 0}, {"printf oops >&2; exit 3", 3}, {"kill -TERM $$", 128 + SIGTERM}};
  for (const auto& [script, status] : cases) {
    int exitCode = -1;
    EXPECT_TRUE(runner_.run(shell(script), &exitCode)) << script;
    EXPECT_EQ(exitCode, status) << script;
  }
  // The first script writes nothing and leaves no recorded run, so index 0 belongs to the second
  // script.
  EXPECT_EQ(sinks_.runs().at(0)->output(), "oops");
}

TEST_F(CommandRunnerTest, ChildFindsNoStandardInput) {
  // Our own standard input is a pipe with data in it that stays open: a child
  // that inherited it would print "leak" and block until the timeout kills it.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "leak", 4), 4);
  // Kept so that the test program gets its own standard input back after descriptor 0 has been
  // replaced by the pipe.
  int savedInput = dup(STDIN_FILENO);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);

  int exitCode = -1;
  std::string output = outputOf(CommandLine(u"/usr/bin/timeout").arg(u"5").arg(u"cat"), &exitCode);

  dup2(savedInput, STDIN_FILENO);
  close(savedInput);
  close(fds[1]);
  EXPECT_EQ(output, "");
  // timeout exits with 124 when it has to end the command, so 0 means that cat met the end of its
  // input by itself.
  EXPECT_EQ(exitCode, 0);
}

TEST_F(CommandRunnerTest, ExtraEnvironmentReachesTheChildOnly) {
  test::ScopedVariable inherited("PENDROK_RUNNER_SHARED", std::string("inherited"));
  test::ScopedVariable absent("PENDROK_RUNNER_SECRET", std::nullopt);
  CommandLine command = CommandLine(u"/usr/bin/env")
                            .environment(u"PENDROK_RUNNER_SECRET", u"s3cret")
                            .environment(u"PENDROK_RUNNER_SHARED", u"replaced");

  std::string output = outputOf(command);

  EXPECT_NE(output.find("PENDROK_RUNNER_SECRET=s3cret\n"), std::string::npos) << output;
  EXPECT_NE(output.find("PENDROK_RUNNER_SHARED=replaced\n"), std::string::npos);
  EXPECT_EQ(output.find("PENDROK_RUNNER_SHARED=inherited"), std::string::npos);
  // The runner may not set the variables in its own process to pass them on: other threads and
  // later children would see them.
  EXPECT_EQ(getenv("PENDROK_RUNNER_SECRET"), nullptr);
  EXPECT_STREQ(getenv("PENDROK_RUNNER_SHARED"), "inherited");
}

// The operator's Java options, handed down in the run's control, reach java
// after Pendrok's own and before its -jar; another program gets none.
TEST_F(CommandRunnerTest, TheOperatorsJavaOptionsReachJavaBeforeItsJar) {
  TempDir tools;
  test::writeRaw(tools.path() / "java", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done\n");
  std::filesystem::permissions(tools.path() / "java", std::filesystem::perms::owner_all);
  test::ScopedVariable path("PATH", tools.path().string() + ":" + std::getenv("PATH"));
  OperatorEnvironment environment;
  environment.javaOptions = u" -Xmx2g\t-Dfile.encoding=UTF-8 ";
  const RunControl control = RunControl::fromSettings(environment);
  CommandLine java(u"java");
  java.arg(u"-XX:+UseSerialGC").arg(u"-jar").quotedArg(u"/opt/apktool.jar").arg(u"b");
  EXPECT_TRUE(runner_.run(java, control).succeeded());
  ASSERT_FALSE(sinks_.runs().empty());
  EXPECT_EQ(sinks_.runs().back()->output(), "-XX:+UseSerialGC\n-Xmx2g\n-Dfile.encoding=UTF-8\n-jar\n/opt/apktool.jar\nb\n");

  CommandLine other(u"/usr/bin/printf");
  other.arg(u"%s|").arg(u"-jar");
  EXPECT_TRUE(runner_.run(other, control).succeeded());
  EXPECT_EQ(sinks_.runs().back()->output(), "-jar|");
}

TEST_F(CommandRunnerTest, LongArgumentReachesTheChildWholeAndUninterpreted) {
  std::string argument;
  while (argument.size() < 10000) argument += "a \"quoted\" $HOME `id` \\ ; | * ";
  CommandLine command = CommandLine(u"/usr/bin/printf").arg(u"%s").quotedArg(test::u(argument));
  // A shell in between would expand $HOME, run id or split at the blanks. printf with %s gives
  // back exactly the argument it received.
  EXPECT_EQ(outputOf(command), argument);
}

TEST_F(CommandRunnerTest, TwoRunsAtOnceEachGetTheirOwnOutput) {
  // Each child announces itself and waits for the other: only runs that
  // proceed at the same time both print their letter.
  TempDir dir;
  auto a = dir.path() / "a";
  auto b = dir.path() / "b";
  std::string script = std::string(test::kWaitForFile) +
                       ": > \"$1\"; if waitFor \"$2\"; then i=0; while [ $i -lt 200 ]; do "
                       "printf \"$3\"; i=$((i+1)); done; else printf timeout; fi";
  std::thread::id threadA;
  std::thread::id threadB;
  std::thread first([&] {
    threadA = std::this_thread::get_id();
    EXPECT_TRUE(runner_.run(shell(script, {a.string(), b.string(), "A"})));
  });
  std::thread second([&] {
    threadB = std::this_thread::get_id();
    EXPECT_TRUE(runner_.run(shell(script, {b.string(), a.string(), "B"})));
  });
  // Both joins come before threadA and threadB are read, because the threads write them without a
  // lock.
  first.join();
  second.join();

  auto runs = sinks_.runs();
  ASSERT_EQ(runs.size(), 2u);
  for (const auto& run : runs) {
    // Which run is recorded first is not fixed, so a run is matched to its letter by the thread it
    // ran on.
    std::string letter = run->thread == threadA ? "A" : "B";
    EXPECT_EQ(run->output(), std::string(200, letter[0]));
    EXPECT_EQ(run->finishCalls, 1);
  }
  EXPECT_NE(runs[0]->thread, runs[1]->thread);
}

TEST_F(CommandRunnerTest, ChildGetsNoDescriptorOfOursBeyondItsStandardStreams) {
  // Open in this process while the child starts: a descriptor without
  // close-on-exec, and the pipe of a run that is still reading.
  int stray = dup(STDOUT_FILENO);
  // dup returns the lowest free number and a descriptor without close-on-exec. At 3 or above it is
  // not one of the standard streams the child is meant to have.
  ASSERT_GE(stray, 3);
  CommandRunner inner;
  RecordingSinks innerSinks;
  inner.bindOutput(innerSinks.factory());
  // The inner run starts from within the outer run's sink, which is the moment when the outer pipe
  // is certainly open in this process.
  runner_.bindOutput(sinks_.factory([&](BytesView) {
    inner.run(CommandLine(u"/bin/ls").arg(u"/proc/self/fd"));
  }));

  EXPECT_EQ(outputOf(shell("printf x")), "x");
  close(stray);
  // ls itself holds 3 for the directory it lists.
  ASSERT_EQ(innerSinks.runs().size(), 1u);
  // An inherited descriptor would show up as one more line.
  EXPECT_EQ(innerSinks.runs()[0]->output(), "0\n1\n2\n3\n");
}

TEST_F(CommandRunnerTest, ChildIsReapedWhenTheSinkThrows) {
  runner_.bindOutput([] {
    struct Throwing : OutputSink {
      void write(BytesView) override { throw std::runtime_error("sink failed"); }
    };
    return std::make_unique<Throwing>();
  });
  // A million numbers are far more than a pipe buffers, so the child has not finished writing when
  // the first chunk makes the sink throw.
  EXPECT_THROW(runner_.run(CommandLine(u"/usr/bin/seq").arg(u"1").arg(u"1000000")),
               std::runtime_error);
  errno = 0;
  // With WNOHANG a child still running would give 0 and an unreaped one its process id. Only -1
  // with ECHILD says that no child is left.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace pendrok
