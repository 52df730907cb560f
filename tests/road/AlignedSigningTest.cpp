// Signing aligns the repacked package before apksigner signs it, so the signed
// package installs on Android 11 and later, and verifies the result before the
// unsigned package goes. Without zipalign the road still signs, and the log
// says the package is not aligned.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/Process.h"
#include "tests/road/UnpackedSample.h"
#include "tests/support/ScopedEnvironment.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

// zipalign's own check of 4-byte alignment, shared libraries page-aligned.
bool isAligned(const Text& zipalign, const fs::path& package) {
  platform::ProcessSpec check{zipalign, {u"-c", u"-p", u"4", test::textPath(package)}, {}, {}};
  platform::ProcessOutcome outcome = platform::runProcess(check, [](BytesView) {});
  return outcome.ran && outcome.exitCode == 0;
}

class AlignedSigningTest : public UnpackedSampleTest {
 protected:
  void buildAndSign() {
    ASSERT_TRUE(road->press(u"按钮EX_编译"));
    road->waitForJobs();
    ASSERT_EQ(road->form().lastJobSucceeded(MainForm::JobKind::Build), true) << test::utf8(road->log());
    ASSERT_TRUE(road->press(u"按钮EX_签名"));
    road->waitForJobs();
  }

  const fs::path signedOutput = project / "dist" / "new_client.apk";
  const std::optional<Text> zipalign = platform::findProgramInSearchPath(u"zipalign");
};

TEST_F(AlignedSigningTest, TheSignedPackageIsAlignedAndVerified) {
  ASSERT_TRUE(zipalign) << "zipalign is installed by scripts/setup";
  buildAndSign();

  const Text log = road->log();
  EXPECT_EQ(road->form().lastJobSucceeded(MainForm::JobKind::Sign), true) << test::utf8(log);
  EXPECT_NE(log.find(u"\r\n签名校验通过：v1, v2, v3\r\n\r\n==========完成==========\r\n"), Text::npos)
      << test::utf8(log);
  EXPECT_EQ(log.find(u"zipalign"), Text::npos) << "no missing-zipalign line";
  EXPECT_TRUE(isAligned(*zipalign, signedOutput));
  EXPECT_FALSE(fs::exists(project / "dist" / "client.apk.aligned")) << "the aligned copy is removed";
}

TEST_F(AlignedSigningTest, WithoutZipalignTheRoadStillSignsAndSaysSo) {
  ASSERT_TRUE(zipalign);
  // A search path with java, keytool and the aapt that apktool runs, nothing else.
  test::TempDir tools;
  for (const char16_t* name : {u"java", u"keytool", u"aapt"}) {
    std::optional<Text> program = platform::findProgramInSearchPath(name);
    ASSERT_TRUE(program);
    fs::create_symlink(test::fsPath(*program), tools.path() / test::fsPath(name));
  }
  test::ScopedVariable path(u"PATH", std::optional<Text>(tools.text()));
  buildAndSign();

  const Text log = road->log();
  EXPECT_EQ(road->form().lastJobSucceeded(MainForm::JobKind::Sign), true) << test::utf8(log);
  EXPECT_NE(log.find(u"\r\n未找到 zipalign，签名后的apk未对齐，Android 11 及以上可能无法安装\r\n"), Text::npos)
      << test::utf8(log);
  EXPECT_NE(log.find(u"签名校验通过"), Text::npos);
  EXPECT_TRUE(fs::is_regular_file(signedOutput));
  EXPECT_FALSE(isAligned(*zipalign, signedOutput)) << "apktool's own output is not aligned";
}

}  // namespace
}  // namespace pendrok::road
