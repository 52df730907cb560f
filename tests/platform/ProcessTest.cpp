/*
 * Runs the child program through runProcess and compares what arrives with what the child was told
 * to write. The tests cover the order, size and exactness of the chunks, exit codes, programs that
 * cannot be started, the environment passed on, and several runs at the same time. Output is
 * compared as bytes, since the child writes text as UTF-8.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Environment.h"
#include "platform/Files.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/TestSupport.h"

namespace pendrok::platform {
namespace {

using test::childWriterSpec;
using test::hex;
using test::runCapturing;

// Must produce the same pattern as the child's fill command: 'a' to 'z', then 'a' again at index
// 26.
Bytes filler(std::size_t count) {
  Bytes bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

TEST(RunProcess, BothStreamsArriveInOneStreamInWritingOrder) {
  auto run = runCapturing(childWriterSpec({u"out:" + hex("out1 "), u"err:" + hex("err1 "),
                                           u"out:" + hex("out2 "), u"err:" + hex("err2")}));
  EXPECT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_EQ(run.output(), "out1 err1 out2 err2");
}

TEST(RunProcess, LargeOutputArrivesInOrderInChunksOfAtMost4096Bytes) {
  auto run = runCapturing(childWriterSpec({u"fill:10000"}));
  ASSERT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.output(), filler(10000));
  // At most 4096 bytes each means 10000 bytes need at least three chunks, for example 4096 + 4096
  // + 1808.
  EXPECT_GE(run.chunks.size(), 3u);
  for (const Bytes& chunk : run.chunks) {
    EXPECT_LE(chunk.size(), 4096u);
    EXPECT_FALSE(chunk.empty());
  }
}

TEST(RunProcess, BytesArriveExactlyAsWritten) {
  // The length is given because the zero byte would otherwise end the string after two bytes. The
  // "\r\n" would show any translation of line ends.
  const Bytes bytes("\xC8\xC8\0\r\n\xFF", 6);
  auto run = runCapturing(childWriterSpec({u"out:" + hex(bytes)}));
  ASSERT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.output(), bytes);
}

TEST(RunProcess, SilentChildRaisesNoChunk) {
  auto run = runCapturing(childWriterSpec({}));
  EXPECT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_TRUE(run.chunks.empty());
}

// `ran` tells only that the program was started and finished; a tool's own failure shows in
// exitCode, and its error text still arrives.
TEST(RunProcess, FailureStatusStillCountsAsRun) {
  auto run = runCapturing(childWriterSpec({u"err:" + hex("bad package"), u"exit:3"}));
  EXPECT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.outcome.exitCode, 3);
  EXPECT_EQ(run.output(), "bad package");
}

TEST(RunProcess, ChildFindsNoStandardInput) {
  auto run = runCapturing(childWriterSpec({u"stdin"}));
  ASSERT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.output(), "stdin:none");
}

TEST(RunProcess, ArgumentBeyondTheAnsiCodePageArrivesWhole) {
  auto run = runCapturing(childWriterSpec({u"echo:客户端 ä😀"}));
  ASSERT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.output(), "客户端 ä😀");
}

TEST(RunProcess, EmptyCommandIsNotRun) {
  auto run = runCapturing(ProcessSpec{});
  EXPECT_FALSE(run.outcome.ran);
  EXPECT_TRUE(run.chunks.empty());
}

TEST(RunProcess, MissingProgramIsNotRunAndGivesNoOutput) {
  test::TempDir dir;
  // One bare name, which has to be searched for, and one path with a directory that does not
  // exist.
  const std::vector<Text> programs = {u"pendrok-no-such-program",
                                      dir.file("missing") + kPathSeparator + u"program"};
  for (const Text& program : programs) {
    auto run = runCapturing(childWriterSpec({u"out:" + hex("x")}, program));
    EXPECT_FALSE(run.outcome.ran) << test::utf8(program);
    EXPECT_TRUE(run.chunks.empty()) << test::utf8(program);
  }
}

TEST(RunProcess, ExtraEnvironmentReachesTheChildOnly) {
  test::ScopedVariable inherited(u"PENDROK_TEST_INHERITED", u"from parent");
  test::ScopedVariable overridden(u"PENDROK_TEST_OVERRIDDEN", u"parent value");
  // 7c is the character '|', which separates the three values in the output.
  auto spec = childWriterSpec({u"env:PENDROK_TEST_SECRET", u"out:7c", u"env:PENDROK_TEST_OVERRIDDEN",
                               u"out:7c", u"env:PENDROK_TEST_INHERITED"});
  spec.extraEnvironment = {{u"PENDROK_TEST_SECRET", u"密码 with blanks"},
                           {u"PENDROK_TEST_OVERRIDDEN", u"child value"}};
  auto run = runCapturing(spec);
  ASSERT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.output(), "密码 with blanks|child value|from parent");
  // The extra variables belong to the child alone: here the secret stays unset and the overridden
  // variable keeps the parent's value.
  EXPECT_EQ(environmentVariable(u"PENDROK_TEST_SECRET"), std::nullopt);
  EXPECT_EQ(environmentVariable(u"PENDROK_TEST_OVERRIDDEN"), Text(u"parent value"));
}

TEST(RunProcess, ChildInheritsAChangeOfThisProcessEnvironment) {
  // The value ends in a backslash and goes beyond ASCII; both must reach the child unchanged.
  test::ScopedVariable extended(u"PENDROK_TEST_EXTENDED", u"C:\\old;C:\\程序\\");
  auto run = runCapturing(childWriterSpec({u"env:PENDROK_TEST_EXTENDED"}));
  ASSERT_TRUE(run.outcome.ran);
  EXPECT_EQ(run.output(), "C:\\old;C:\\程序\\");
}

TEST(RunProcess, ConcurrentRunsEachGetTheirOwnOutput) {
  constexpr int kRuns = 4;
  std::vector<test::CapturedRun> runs(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    // The vector has its full size before the first thread starts, and each thread writes only its
    // own element, so no lock is needed.
    threads.emplace_back([&runs, i] {
      // Adding i to '0' gives a single digit, which holds only while kRuns is at most 10.
      const Text id = Text(u"run") + char16_t(u'0' + i);
      runs[i] = runCapturing(childWriterSpec({u"echo:" + id, u"fill:6000", u"echo:" + id}));
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kRuns; ++i) {
    const Bytes id = "run" + std::to_string(i);
    EXPECT_TRUE(runs[i].outcome.ran);
    // 6000 bytes take more than one chunk, so runs that shared a pipe could mix; the id at both
    // ends shows whose output it is.
    EXPECT_EQ(runs[i].output(), id + filler(6000) + id);
  }
}

}  // namespace
}  // namespace pendrok::platform
