// Where a chunk of a byte stream stops holding whole characters, for UTF-8 and
// for the double-byte code page 936 (which every Windows system can convert).
#include "platform/win32/CharacterBoundaries.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pendrok::platform::win32 {
namespace {

struct BoundaryCase {
  const char* name;
  Bytes bytes;
  // How many leading bytes form whole characters; the bytes after them start a character that is
  // still incomplete.
  std::size_t complete;
};
// GoogleTest finds this through the type's namespace and shows the name when a case fails.
std::ostream& operator<<(std::ostream& os, const BoundaryCase& c) { return os << c.name; }

class Utf8Boundary : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(Utf8Boundary, CutsOffOnlyAnIncompleteLastSequence) {
  EXPECT_EQ(completeUtf8Length(GetParam().bytes), GetParam().complete);
  EXPECT_EQ(completeCharactersLength(CP_UTF8, GetParam().bytes), GetParam().complete);
}

// F0 announces four bytes, so after three of them nothing is complete and the length is 0. FF can
// start no sequence and the 80 continues none; further bytes would never complete them, so they
// count as whole and the length is 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Boundary,
    ::testing::Values(BoundaryCase{"Empty", "", 0},
                      BoundaryCase{"Ascii", "ab", 2},
                      BoundaryCase{"WholeThreeBytes", "a\xE4\xB8\xAD", 4},
                      BoundaryCase{"OneOfThree", "a\xE4", 1},
                      BoundaryCase{"TwoOfThree", "a\xE4\xB8", 1},
                      BoundaryCase{"ThreeOfFour", "\xF0\x9F\x98", 0},
                      BoundaryCase{"WholeFour", "\xF0\x9F\x98\x80", 4},
                      BoundaryCase{"OneOfTwo", "ab\xC3", 2},
                      BoundaryCase{"InvalidLeadCountsAsWhole", "a\xFF", 2},
                      BoundaryCase{"StrayContinuationCountsAsWhole", "a\x80", 2}),
    [](const auto& info) { return std::string(info.param.name); });

class Cp936Boundary : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(Cp936Boundary, CutsOffOnlyALoneLastLeadByte) {
  // The last byte alone does not decide. Read from the front, a C8 C8 B8 is one byte, one pair and
  // a lone lead byte, which gives 3, while C8 C8 also ends in a possible lead byte and is whole.
  EXPECT_EQ(completeDoubleByteLength(936, GetParam().bytes), GetParam().complete);
  EXPECT_EQ(completeCharactersLength(936, GetParam().bytes), GetParam().complete);
}

// 热 is C8 C8: its trail byte is also a lead byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cp936Boundary,
    ::testing::Values(BoundaryCase{"Empty", "", 0},
                      BoundaryCase{"Ascii", "ip", 2},
                      BoundaryCase{"WholeCharacter", "\xC8\xC8", 2},
                      BoundaryCase{"LoneLead", "\xC8", 0},
                      BoundaryCase{"LeadAfterWholeCharacter", "a\xC8\xC8\xB8", 3},
                      BoundaryCase{"TwoWholeCharacters", "\xB2\xE2\xCA\xD4", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePageKinds, TellDoubleByteFromSingleByte) {
  EXPECT_TRUE(isDoubleByteCodePage(936));
  EXPECT_FALSE(isDoubleByteCodePage(1252));
  EXPECT_FALSE(isDoubleByteCodePage(CP_UTF8));
  // In a single-byte page C8 is a character by itself, so both bytes count; under 936 the same
  // input would give 1.
  EXPECT_EQ(completeCharactersLength(1252, "a\xC8"), 2u);
}

}  // namespace
}  // namespace pendrok::platform::win32
