// A signing whose key cannot be read (the keystore exists, the password does
// not open it) is reported as a failure and keeps the unsigned package, the
// only copy of the build, so that a signing with the right password can
// still make the signed package from it. A build output that the copier
// made aligned is signed where it lies; one that shares its file with
// another name is signed as a copy, so that the other name never changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/road/UnpackedSample.h"
#include "tests/support/SpoiledPackage.h"
#include "package/PackageCopy.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

class SigningFailureTest : public UnpackedSampleTest {
 protected:
  // The form with the right password makes the keystore; no build yet.
  void makeKeystore() {
    ASSERT_TRUE(road->press(u"按钮EX_签名"));
    road->waitForJobs();
    ASSERT_TRUE(fs::is_regular_file(programDirectory.keystore())) << test::utf8(road->log());
  }

  // The sample client as the copier makes a build output: aligned, its old
  // signature left out, `added` stored besides.
  void writeAlignedBuildOutput(std::vector<StoredFileEntry> added = {}) {
    fs::create_directories(buildOutput.parent_path());
    PackageCopyPlan plan;
    plan.leaveOut = [](const ZipEntry& entry) { return isSignatureEntry(entry.name); };
    plan.storedFiles = std::move(added);
    ASSERT_TRUE(copyPackage(test::textPath(PENDROK_SAMPLE_CLIENT_APK), test::textPath(buildOutput), plan).ok());
  }

  const fs::path buildOutput = project / "dist" / "client.apk";
  const fs::path signedOutput = project / "dist" / "new_client.apk";
};

TEST_F(SigningFailureTest, AWrongPasswordKeepsTheBuildOutputAndReportsTheFailure) {
  ASSERT_NO_FATAL_FAILURE(makeKeystore());

  // Any package serves as build output: the signer fails on the keystore first.
  fs::create_directories(buildOutput.parent_path());
  fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, buildOutput);
  const std::string unsignedPackage = test::readRaw(buildOutput);
  RoadForm wrong(programDirectory, u"not-the-password");
  wrong.pickApk(test::textPath(apk));
  const std::size_t chosen = wrong.logMark();  // after the line of the settings read
  ASSERT_TRUE(wrong.press(u"按钮EX_签名"));
  wrong.waitForJobs();

  const Text log = wrong.logSince(chosen);
  const Text started = u"\r\n检测本机签名文件是否存在……\r\n\r\n开始急速签名……\r\n";
  const Text failed = u"\r\n签名失败，未签名的apk已保留\r\n";
  EXPECT_TRUE(log.starts_with(started) && log.ends_with(failed)) << test::utf8(log);
  EXPECT_NE(log.find(u"\r\n无法读取签名密钥：签名文件密码错误\r\n"), Text::npos) << "the reason stands between";
  EXPECT_EQ(log.find(u"完成"), Text::npos);
  EXPECT_EQ(wrong.kit().lastActivitySucceeded(), false);
  EXPECT_EQ(wrong.form().log().failures(), 1);
  ASSERT_TRUE(fs::is_regular_file(buildOutput)) << "the unsigned package is kept";
  EXPECT_EQ(test::readRaw(buildOutput), unsignedPackage);
  EXPECT_FALSE(fs::exists(signedOutput));
  EXPECT_TRUE(wrong.shellOpened().empty());
  EXPECT_TRUE(wrong.kit().isEnabled(u"按钮EX_签名"));

  // Nothing was lost: the right password signs the kept package.
  const std::size_t mark = road->logMark();
  ASSERT_TRUE(road->press(u"按钮EX_签名"));
  road->waitForJobs();
  EXPECT_EQ(road->kit().lastActivitySucceeded(), true) << test::utf8(road->logSince(mark));
  EXPECT_TRUE(fs::is_regular_file(signedOutput));
  EXPECT_FALSE(fs::exists(buildOutput));
}

TEST_F(SigningFailureTest, ABuildOutputSharedWithAnotherNameIsSignedAsACopyAndTheOtherNameKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(makeKeystore());

  // An aligned build output with a second name.
  ASSERT_NO_FATAL_FAILURE(writeAlignedBuildOutput());
  const std::string unsignedPackage = test::readRaw(buildOutput);
  std::error_code error;
  fs::create_hard_link(buildOutput, project / "shared.apk", error);
  if (error) GTEST_SKIP() << "no hard links here: " << error.message();

  const std::size_t mark = road->logMark();
  ASSERT_TRUE(road->press(u"按钮EX_签名"));
  road->waitForJobs();
  const Text log = road->logSince(mark);
  EXPECT_EQ(road->kit().lastActivitySucceeded(), true) << test::utf8(log);
  EXPECT_NE(log.find(u"\r\n签名校验通过：v1, v2, v3\r\n"), Text::npos) << test::utf8(log);
  EXPECT_TRUE(fs::is_regular_file(signedOutput));
  EXPECT_EQ(test::readRaw(project / "shared.apk"), unsignedPackage) << "the other name keeps the unsigned package";
  EXPECT_FALSE(fs::exists(buildOutput));
  for (const fs::directory_entry& entry : fs::directory_iterator(buildOutput.parent_path())) {
    EXPECT_EQ(entry.path(), signedOutput) << "left over: " << entry.path();
  }
}

// A signer that refuses an aligned build output before writing anything
// (here a signature file of an older scheme, META-INF/SIG-*, that alignment
// does not drop) leaves it as it was and says so: the package is kept, not
// damaged.
TEST_F(SigningFailureTest, ABuildOutputTheSignerRefusesBeforeWritingIsKeptAndSaidToBeKept) {
  ASSERT_NO_FATAL_FAILURE(makeKeystore());

  test::writeRaw(project / "SIG-OLD", "an older scheme's signature");
  ASSERT_NO_FATAL_FAILURE(writeAlignedBuildOutput({{"META-INF/SIG-OLD", test::textPath(project / "SIG-OLD")}}));
  ASSERT_TRUE(isPackageAligned(test::textPath(buildOutput)));
  const std::string unsignedPackage = test::readRaw(buildOutput);

  const std::size_t mark = road->logMark();
  ASSERT_TRUE(road->press(u"按钮EX_签名"));
  road->waitForJobs();
  const Text log = road->logSince(mark);
  EXPECT_EQ(road->kit().lastActivitySucceeded(), false) << test::utf8(log);
  EXPECT_NE(log.find(u"\r\n安装包中仍有旧的签名文件\r\n"), Text::npos) << test::utf8(log);
  EXPECT_TRUE(log.ends_with(u"\r\n签名失败，未签名的apk已保留\r\n")) << test::utf8(log);
  EXPECT_EQ(log.find(u"已损坏"), Text::npos) << test::utf8(log);
  EXPECT_EQ(test::readRaw(buildOutput), unsignedPackage);
  EXPECT_FALSE(fs::exists(signedOutput));
}

// A build output with an entry whose deflated data is damaged: the signing
// names the entry and what is wrong with it, and keeps the package.
TEST_F(SigningFailureTest, ADamagedEntryIsNamedWithItsCause) {
  ASSERT_NO_FATAL_FAILURE(makeKeystore());
  fs::create_directories(buildOutput.parent_path());
  test::writeRaw(buildOutput, test::withEntryDataSpoiled(test::readRaw(PENDROK_SAMPLE_CLIENT_APK), "classes.dex"));
  const std::string unsignedPackage = test::readRaw(buildOutput);

  const std::size_t mark = road->logMark();
  ASSERT_TRUE(road->press(u"按钮EX_签名"));
  road->waitForJobs();
  const std::string log = test::utf8(road->logSince(mark));
  EXPECT_EQ(road->kit().lastActivitySucceeded(), false) << log;
  const std::size_t start = log.find("\r\n安装包的条目已损坏（");
  ASSERT_NE(start, std::string::npos) << log;
  const std::string line = log.substr(start + 2, log.find("\r\n", start + 2) - start - 2);
  EXPECT_TRUE(line.ends_with("）：classes.dex")) << line;
  EXPECT_EQ(log.find("无法读取安装包的条目"), std::string::npos) << log;
  EXPECT_EQ(test::readRaw(buildOutput), unsignedPackage);
  EXPECT_FALSE(fs::exists(signedOutput));
}

}  // namespace
}  // namespace pendrok::road
