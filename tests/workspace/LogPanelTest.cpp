// The log panel's appends and the decoding of program output into it.
#include "app/LogPanel.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/TestSupport.h"
#include "workspace/LogOutputSink.h"
#include "tests/workspace/RecordingUiKit.h"
#include "tests/workspace/RunnerTestSupport.h"
#include "tests/support/ScopedEnvironment.h"

namespace pendrok {
namespace {

constexpr char kZhong[] = "\xE4\xB8\xAD";  // U+4E2D in UTF-8

class LogPanelTest : public testing::Test {
 protected:
  test::ScopedVariable codePage_{"PENDROK_ANSI_CODEPAGE", std::string("UTF-8")};
  test::RecordingUiKit kit_;
  ui::Handle box_ = 0;
  LogPanel log_{kit_, box_};
};

TEST_F(LogPanelTest, AppendGoesToTheBoxTheFormHasBoundByNow) {
  box_ = 42;  // bound after the panel was made, as the window binds it later
  log_.append(u"\r\n开始编译……\r\n");
  auto inserts = kit_.inserts();
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_EQ(inserts[0].editBox, 42u);
  EXPECT_EQ(inserts[0].text, u"\r\n开始编译……\r\n");
}

// These take UTF-8 as the ANSI code page, which POSIX lets a process choose
// (PENDROK_ANSI_CODEPAGE). Windows has its own system code page; the split
// characters of code page 936 are tested with the Windows decoder (tests/platform).
#ifndef _WIN32
TEST_F(LogPanelTest, CharacterSplitBetweenChunksArrivesWhole) {
  auto sink = logOutputSink(log_);
  sink->write(std::string("a") + kZhong[0]);
  sink->write(std::string(kZhong + 1) + "b");
  sink->finish();
  auto inserts = kit_.inserts();
  ASSERT_EQ(inserts.size(), 2u);
  EXPECT_EQ(inserts[0].text, u"a");
  EXPECT_EQ(inserts[1].text, u"中b");
}

TEST_F(LogPanelTest, ChunkThatHoldsOnlyPartOfACharacterAppendsNothingYet) {
  auto sink = logOutputSink(log_);
  sink->write(BytesView(kZhong, 1));
  EXPECT_TRUE(kit_.inserts().empty());
  sink->write(BytesView(kZhong + 1, 2));
  EXPECT_EQ(kit_.textOf(0), u"中");
}

TEST_F(LogPanelTest, IncompleteCharacterAtTheEndIsShownWhenTheRunFinishes) {
  auto sink = logOutputSink(log_);
  sink->write(std::string("ok") + std::string(kZhong, 2));
  sink->finish();
  EXPECT_EQ(kit_.textOf(0), u"ok\uFFFD");
}

#endif  // _WIN32

TEST_F(LogPanelTest, ZeroByteEndsTheChunkAndEmptyChunksAppendNothing) {
  auto sink = logOutputSink(log_);
  sink->write(std::string("before\0after", 12));
  sink->write("");
  sink->write(std::string("\0x", 2));
  sink->finish();
  auto inserts = kit_.inserts();
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_EQ(inserts[0].text, u"before");
}

#ifndef _WIN32
TEST_F(LogPanelTest, EachRunHasItsOwnDecoder) {
  auto first = logOutputSink(log_);
  auto second = logOutputSink(log_);
  first->write(BytesView(kZhong, 1));
  second->write("x");
  first->write(BytesView(kZhong + 1, 2));
  EXPECT_EQ(kit_.textOf(0), u"x中");
}

TEST_F(LogPanelTest, RunnerOutputSplitInsideACharacterReachesTheLogWhole) {
  // The child writes the first byte, waits until it has been handed on, then
  // writes the other two: the character arrives in two chunks.
  test::TempDir dir;
  auto handedOn = dir.path() / "handed-on";
  // Hands each chunk to the log's own sink, then counts it and raises the flag.
  struct Observed : OutputSink {
    Observed(std::unique_ptr<OutputSink> inner, std::function<void()> afterChunk)
        : inner(std::move(inner)), afterChunk(std::move(afterChunk)) {}
    void write(BytesView chunk) override {
      inner->write(chunk);
      afterChunk();
    }
    void finish() override { inner->finish(); }
    std::unique_ptr<OutputSink> inner;
    std::function<void()> afterChunk;
  };
  int chunks = 0;
  CommandRunner runner;
  runner.bindOutput([&] {
    return std::make_unique<Observed>(logOutputSink(log_), [&] {
      ++chunks;
      test::touch(handedOn);
    });
  });
  std::string script = std::string(test::kWaitForFile) +
                       "printf '\\344'; waitFor \"$1\" && printf '\\270\\255 done'";

  ASSERT_TRUE(runner.run(test::shell(script, {handedOn.string()})));
  EXPECT_EQ(chunks, 2);
  EXPECT_EQ(kit_.textOf(0), u"中 done");
}

#endif  // _WIN32

}  // namespace
}  // namespace pendrok
