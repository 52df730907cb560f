/*
 * Feeds fixed apksigner report texts to Apksigner::verifiedSchemes and compares the returned list
 * with the expected one, order included. Each text runs as a test of its own, so one misread
 * report does not hide the others. A scheme counts when its line ends in true, whether the line
 * closes with a line feed alone or with a carriage return before it.
 */
#include "workspace/tools/Apksigner.h"

#include <gtest/gtest.h>

namespace pendrok {
namespace {

struct VerifyCase {
  const char* name;
  const char* output;
  std::vector<std::string> schemes;
};

class VerifiedSchemes : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(VerifiedSchemes, AreTheOnesReportedTrue) {
  EXPECT_EQ(Apksigner::verifiedSchemes(GetParam().output), GetParam().schemes);
}

// In the first report v4 says false and drops out, leaving v1, v2, v3.
INSTANTIATE_TEST_SUITE_P(
    Outputs, VerifiedSchemes,
    ::testing::Values(
        VerifyCase{"AllButV4",
                   "Verifies\nVerified using v1 scheme (JAR signing): true\n"
                   "Verified using v2 scheme (APK Signature Scheme v2): true\n"
                   "Verified using v3 scheme (APK Signature Scheme v3): true\n"
                   "Verified using v4 scheme (APK Signature Scheme v4): false\n"
                   "Verified for SourceStamp: false\nNumber of signers: 1\n",
                   {"v1", "v2", "v3"}},
        VerifyCase{"WindowsLineEnds", "Verified using v2 scheme (APK Signature Scheme v2): true\r\n",
                   {"v2"}},
        VerifyCase{"NoneVerified", "DOES NOT VERIFY\nERROR: Missing META-INF/MANIFEST.MF\n", {}},
        VerifyCase{"SourceStampIsNoScheme", "Verified for SourceStamp: true\n", {}},
        VerifyCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok
