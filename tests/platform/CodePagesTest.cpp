/*
 * Checks the conversions between bytes and UTF-16 text. UTF-8 is tested in each direction from a
 * table of cases, and the ANSI code page by name and then with Chinese text in code page 936. The
 * last tests feed AnsiStreamDecoder in chunks: decode() holds back a character cut off at the end
 * of a chunk, the next decode() completes it, and finish() gives up what is still held.
 */
#include "platform/CodePages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/TestSupport.h"

namespace pendrok::platform {
namespace {

struct Utf8Case {
  const char* name;
  // Cases with a zero byte pass an explicit length, since a plain literal would end at that byte
  // before the decoder saw it.
  Bytes bytes;
  Text text;
};
std::ostream& operator<<(std::ostream& os, const Utf8Case& c) { return os << c.name; }

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, GivesTheExpectedText) {
  EXPECT_EQ(decodeUtf8(GetParam().bytes), GetParam().text);
}

// The literal after FF is split because a hex escape takes every hex digit that follows, and b is
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    ::testing::Values(Utf8Case{"Empty", Bytes(), Text()},
                      Utf8Case{"Chinese", "\xE7\x83\xAD\xE6\x9B\xB4ip", u"热更ip"},
                      Utf8Case{"ByteOrderMarkKept", "\xEF\xBB\xBFx", u"\uFEFFx"},
                      Utf8Case{"InvalidByteBecomesReplacement", "a\xFF" "b", u"a\uFFFDb"},
                      Utf8Case{"StopsAtZeroByte", Bytes("ab\0cd", 5), u"ab"},
                      Utf8Case{"LeadingZeroByteGivesNothing", Bytes("\0ab", 3), Text()},
                      Utf8Case{"OutsideTheBasicPlane", "\xF0\x9F\x98\x80", u"\U0001F600"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf8EncodingCase {
  const char* name;
  Text text;
  Bytes bytes;
};
std::ostream& operator<<(std::ostream& os, const Utf8EncodingCase& c) { return os << c.name; }

class Utf8Encoding : public ::testing::TestWithParam<Utf8EncodingCase> {};

TEST_P(Utf8Encoding, GivesTheExpectedBytes) {
  EXPECT_EQ(encodeUtf8(GetParam().text), GetParam().bytes);
}

// A lone surrogate has no UTF-8 form and comes out as EF BF BD, which is U+FFFD, so such text does
// not survive a round trip. It is appended as a number because a literal may not name a surrogate.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Encoding,
    ::testing::Values(Utf8EncodingCase{"Empty", Text(), Bytes()},
                      Utf8EncodingCase{"Chinese", u"热更", "\xE7\x83\xAD\xE6\x9B\xB4"},
                      Utf8EncodingCase{"ByteOrderMarkWrittenBack", u"\uFEFFx", "\xEF\xBB\xBFx"},
                      Utf8EncodingCase{"LoneSurrogateBecomesReplacement", Text(u"a") + char16_t(0xD800) + u"b",
                                       "a\xEF\xBF\xBD" "b"},
                      Utf8EncodingCase{"SurrogatePair", u"\U0001F600", "\xF0\x9F\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

// The ANSI code page that the run was set up with, when the run names one
// (the Windows test script runs with code page 936).
TEST(AnsiCodePage, IsTheOneTheRunExpects) {
  const char* expected = std::getenv("PENDROK_EXPECTED_ANSI_CODEPAGE");
  // A variable that is set but empty counts as no expectation.
  if (expected == nullptr || *expected == '\0') GTEST_SKIP() << "the run expects no code page";
  EXPECT_EQ(ansiCodePageName(), expected);
}

// Tests in code page 936 (GBK). On POSIX the ANSI code page is chosen for the
// test; on Windows it is the system's, and the tests are skipped under another.
class ChineseAnsiCodePage : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    if (ansiCodePageName() != "936") GTEST_SKIP() << "the ANSI code page is " << ansiCodePageName();
#else
    // Held by the fixture, not by a local, so that the setting outlives SetUp() and lasts through
    // the test body.
    codePage_ = std::make_unique<test::ScopedVariable>(u"PENDROK_ANSI_CODEPAGE", u"GBK");
#endif
  }

  // "热更ip修改成功": 热 is C8 C8, a trail byte that is also a lead byte.
  const Text text_ = u"热更ip修改成功";
  // Six Chinese characters of two bytes each and two ASCII letters, 14 bytes in all.
  const Bytes bytes_ = "\xC8\xC8\xB8\xFC\x69\x70\xD0\xDE\xB8\xC4\xB3\xC9\xB9\xA6";

 private:
  std::unique_ptr<test::ScopedVariable> codePage_;
};

TEST_F(ChineseAnsiCodePage, ChineseTextRoundTrips) {
  EXPECT_EQ(encodeAnsi(text_), bytes_);
  EXPECT_EQ(decodeAnsi(bytes_), text_);
}

TEST_F(ChineseAnsiCodePage, DecodingStopsAtZeroByte) {
  EXPECT_EQ(decodeAnsi(Bytes("\xB2\xE2\0\xCA\xD4", 5)), u"测");
  EXPECT_EQ(decodeAnsi(Bytes("\0\xB2\xE2", 3)), Text());
}

TEST_F(ChineseAnsiCodePage, StreamDecoderJoinsCharactersSplitAtEveryPosition) {
  // Both ends are included, so an empty first chunk and an empty second chunk are covered too. A
  // split after byte 1 leaves a lone C8 that must wait for the C8 opening the next chunk.
  for (std::size_t split = 0; split <= bytes_.size(); ++split) {
    AnsiStreamDecoder decoder;
    Text decoded = decoder.decode(BytesView(bytes_).substr(0, split));
    decoded += decoder.decode(BytesView(bytes_).substr(split));
    decoded += decoder.finish();
    EXPECT_EQ(decoded, text_) << "split after byte " << split;
  }
}

TEST_F(ChineseAnsiCodePage, StreamDecoderFedByteByByteGivesWholeCharacters) {
  AnsiStreamDecoder decoder;
  Text decoded;
  for (char byte : bytes_) {
    Text piece = decoder.decode(BytesView(&byte, 1));
    // Checked piece by piece, so a half character given out too early is caught at the byte that
    // caused it.
    for (char16_t unit : piece) EXPECT_NE(unit, u'\uFFFD');
    decoded += piece;
  }
  EXPECT_EQ(decoded + decoder.finish(), text_);
}

// B2 E2 is 测; E2 alone could be a lead byte, but here it ends a character.
TEST_F(ChineseAnsiCodePage, StreamDecoderHoldsBackNothingAfterACompleteCharacter) {
  AnsiStreamDecoder decoder;
  EXPECT_EQ(decoder.decode("\xB2\xE2"), u"测");
  EXPECT_EQ(decoder.finish(), Text());
}

TEST_F(ChineseAnsiCodePage, StreamDecoderFinishTurnsAnIncompleteCharacterIntoReplacement) {
  AnsiStreamDecoder decoder;
  EXPECT_EQ(decoder.decode("ab\xB2"), u"ab");
  EXPECT_EQ(decoder.finish(), u"\uFFFD");
  // finish() must also clear the held byte: B2 followed by c is a valid pair in this code page, so
  // a leftover B2 would swallow the letter.
  EXPECT_EQ(decoder.decode("c"), u"c");
}

TEST_F(ChineseAnsiCodePage, StreamDecoderChunkEndsAtZeroByte) {
  AnsiStreamDecoder decoder;
  // The b behind the zero byte is dropped, not kept for the next call, which starts cleanly with
  // its own bytes.
  EXPECT_EQ(decoder.decode(Bytes("a\0b", 3)), u"a");
  EXPECT_EQ(decoder.decode("\xB2\xE2"), u"测");
}

}  // namespace
}  // namespace pendrok::platform
