// Signing aligns the repacked package in the process before apksigner signs
// it, so the signed package installs on Android 11 and later, on machines
// with no Android SDK: zipalign need not be installed. Checked by zipalign's
// own check on the sample, the sample packed the aapt way, the client with an
// adaptive icon and a client with stored shared libraries. A package that
// cannot be aligned is not signed, and the unsigned package stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "platform/Process.h"
#include "tests/road/UnpackedSample.h"
#include "tests/support/ScopedEnvironment.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;

const Text kAligned = u"\r\n已对齐（存储的条目按 4 字节，.so 按 4096 字节）\r\n";

// zipalign's own check of 4-byte alignment, shared libraries page-aligned.
bool isAligned(const Text& zipalign, const fs::path& package) {
  platform::ProcessSpec check{zipalign, {u"-c", u"-p", u"4", test::textPath(package)}, {}, {}};
  platform::ProcessOutcome outcome = platform::runProcess(check, [](BytesView) {});
  return outcome.ran && outcome.exitCode == 0;
}

// A search path with java, keytool and the aapt that apktool runs, and no
// zipalign: the road needs none.
class SearchPathWithoutZipalign {
 private:
  // The links are made while the search path is still the whole one.
  static Text linkTools(const test::TempDir& tools) {
    for (const char16_t* name : {u"java", u"keytool", u"aapt"}) {
      std::optional<Text> program = platform::findProgramInSearchPath(name);
      if (!program) throw std::runtime_error("not on the search path: " + test::utf8(name));
      fs::create_symlink(test::fsPath(*program), tools.path() / test::fsPath(name));
    }
    return tools.text();
  }

  test::TempDir tools_;
  test::ScopedVariable path_{u"PATH", std::optional<Text>(linkTools(tools_))};
};

// Presses 编译 and 签名 and waits for each; the build must succeed.
void buildAndSign(RoadForm& road) {
  ASSERT_TRUE(road.press(u"按钮EX_编译"));
  road.waitForJobs();
  ASSERT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(road.log());
  ASSERT_TRUE(road.press(u"按钮EX_签名"));
  road.waitForJobs();
}

class AlignedSigningTest : public UnpackedSampleTest {
 protected:
  const fs::path buildOutput = project / "dist" / "client.apk";
  const fs::path signedOutput = project / "dist" / "new_client.apk";
  // Found before a test narrows the search path.
  const std::optional<Text> zipalign = platform::findProgramInSearchPath(u"zipalign");
};

TEST_F(AlignedSigningTest, WithoutZipalignTheSignedPackageIsAlignedAndVerified) {
  ASSERT_TRUE(zipalign) << "zipalign is installed by scripts/setup, for this check";
  {
    SearchPathWithoutZipalign path;
    buildAndSign(*road);
  }

  const Text log = road->log();
  EXPECT_EQ(road->kit().lastActivitySucceeded(), true) << test::utf8(log);
  const std::size_t aligned = log.find(kAligned);
  ASSERT_NE(aligned, Text::npos) << test::utf8(log);
  EXPECT_GT(aligned, log.find(u"\r\n开始急速签名……\r\n")) << "aligned after the start, before the signer's output";
  EXPECT_NE(log.find(u"\r\n签名校验通过：v1, v2, v3\r\n\r\n==========完成==========\r\n"), Text::npos)
      << test::utf8(log);
  EXPECT_EQ(log.find(u"zipalign"), Text::npos);
  EXPECT_TRUE(isAligned(*zipalign, signedOutput));
  EXPECT_FALSE(fs::exists(project / "dist" / "client.apk.aligned")) << "the aligned copy is removed";
}

TEST_F(AlignedSigningTest, APackageThatCannotBeAlignedIsNotSignedAndIsKept) {
  // The keystore first, so that only the alignment can fail.
  ASSERT_TRUE(road->press(u"按钮EX_签名"));
  road->waitForJobs();
  ASSERT_TRUE(fs::is_regular_file(programDirectory.keystore())) << test::utf8(road->log());

  // The sample's package with an end record that points to zip64 records.
  std::string package = test::readRaw(PENDROK_SAMPLE_CLIENT_APK);
  ASSERT_EQ(package.compare(package.size() - 22, 4, "PK\x05\x06"), 0) << "an end record without a comment";
  package[package.size() - 12] = package[package.size() - 11] = '\xff';
  fs::create_directories(buildOutput.parent_path());
  test::writeRaw(buildOutput, package);

  const std::size_t mark = road->logMark();
  ASSERT_TRUE(road->press(u"按钮EX_签名"));
  road->waitForJobs();
  const Text log = road->logSince(mark);
  EXPECT_EQ(road->kit().lastActivitySucceeded(), false);
  EXPECT_TRUE(log.ends_with(u"\r\n开始急速签名……\r\n"
                            u"\r\n无法对齐：安装包使用了 zip64 格式，不支持\r\n"
                            u"\r\n对齐失败，未签名的apk已保留\r\n"))
      << test::utf8(log);
  EXPECT_EQ(road->form().log().failures(), 1);
  EXPECT_EQ(test::readRaw(buildOutput), package) << "the unsigned package is kept as it was";
  EXPECT_FALSE(fs::exists(signedOutput)) << "nothing is signed unaligned";
  EXPECT_FALSE(fs::exists(project / "dist" / "client.apk.aligned"));
}

// ---- the other clients, each unpacked, repacked and signed ------------------

struct Client {
  const char* name;
  const char* apk;
};

void PrintTo(const Client& client, std::ostream* out) { *out << client.name; }

class AlignedClientTest : public ::testing::TestWithParam<Client> {
 protected:
  ProgramDirectory programDirectory;
  test::TempDir work;
  RoadForm road{programDirectory};
};

TEST_P(AlignedClientTest, TheSignedPackagePassesZipalignsCheck) {
  const std::optional<Text> zipalign = platform::findProgramInSearchPath(u"zipalign");
  ASSERT_TRUE(zipalign) << "zipalign is installed by scripts/setup, for this check";
  const fs::path apk = work.path() / "client.apk";
  fs::copy_file(GetParam().apk, apk);
  const ProjectLayout project = ProjectLayout::forPackage(test::textPath(apk));
  {
    SearchPathWithoutZipalign path;
    ASSERT_TRUE(road.unpack(test::textPath(apk))) << test::utf8(road.log());
    // Without its unpack record the unchanged project is repacked by apktool,
    // whose package the signing aligns.
    ASSERT_TRUE(fs::remove(test::fsPath(project.projectDirectory()) / ".pendrok-unpack"));
    ASSERT_NO_FATAL_FAILURE(buildAndSign(road));
  }
  EXPECT_EQ(road.kit().lastActivitySucceeded(), true) << test::utf8(road.log());
  EXPECT_NE(road.log().find(kAligned), Text::npos);
  EXPECT_TRUE(isAligned(*zipalign, test::fsPath(project.signedOutput())));
}

INSTANTIATE_TEST_SUITE_P(Clients, AlignedClientTest,
                         ::testing::Values(Client{"PackedWithAapt", PENDROK_AAPT1_CLIENT_APK},
                                           Client{"AdaptiveIcon", PENDROK_ADAPTIVE_CLIENT_APK},
                                           Client{"StoredSharedLibraries", PENDROK_NATIVE_CLIENT_APK}),
                         [](const ::testing::TestParamInfo<Client>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::road
