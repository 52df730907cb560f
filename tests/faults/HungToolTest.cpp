// Tools that hang, and a job the operator cancels: a stand-in `java`, first in
// the search path, hangs without a word on one command (writing a partial
// product where it was asked to, with a child of its own) and is the real java
// for every other. The job must end the hung tool's whole process tree, fail
// with a log line that names the tool and why, and leave the project and every
// earlier product as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "platform/Process.h"
#include "tests/app/ToolStandIns.h"
#include "tests/road/UnpackedSample.h"
#include "tests/support/ScopedEnvironment.h"

namespace pendrok::road {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// What hangs: the command word the stand-in hangs on, the job's button and
// kind, the tool the log names.
struct HungCase {
  const char* name;
  const char* word;  // "b" (apktool's repack) or "verify" (apksigner's check of a signed package)
  const char16_t* button;
  MainForm::JobKind kind;
  const char16_t* tool;
};

const HungCase kCases[] = {
    {"Repack", "b", u"按钮EX_编译", MainForm::JobKind::Build, u"apktool"},
    {"Signing", "verify", u"按钮EX_签名", MainForm::JobKind::Sign, u"apksigner"},
};

void PrintTo(const HungCase& c, std::ostream* out) { *out << c.name; }

class HungToolTest : public UnpackedSampleTest, public ::testing::WithParamInterface<HungCase> {
 protected:
  void SetUp() override {
    UnpackedSampleTest::SetUp();
    if (HasFatalFailure()) return;
    road->form().setActivityIndicator(&road->kit());  // as the window does
    const std::optional<Text> java = platform::findProgramInSearchPath(u"java");
    ASSERT_TRUE(java) << "java is not in the search path";
    fs::create_directories(standIns.path() / "bin");
    const std::string word = GetParam().word;
    test::writeScript(standIns.path() / "bin" / "java",
                      "hang=\n"
                      "for argument in \"$@\"; do [ \"$argument\" = " + word + " ] && hang=1; done\n"
                      "if [ -n \"$hang\" ]; then\n"
                      "  out=; previous=\n"
                      "  for argument in \"$@\"; do\n"
                      "    case \"$previous\" in -o|--out) out=$argument;; esac; previous=$argument\n"
                      "  done\n"
                      "  [ -n \"$out\" ] && echo partial > \"$out\"\n"
                      "  sleep 600 &\n"
                      "  echo $$ $! > " + quoted(pids) + ".new && mv " + quoted(pids) + ".new " + quoted(pids) + "\n"
                      "  wait\n"
                      "fi\n"
                      "exec " + quoted(test::fsPath(*java)) + " \"$@\"\n");
    const char* oldPath = std::getenv("PATH");
    path.emplace("PATH", (standIns.path() / "bin").string() + ":" + (oldPath ? oldPath : ""));

    // Earlier products, which the failed job must leave as they are: an
    // earlier repack (a real package, so that signing can align it) and an
    // earlier signed package. The keystore is made here, outside the limits
    // the tests set; the signing signs in the process and hangs in
    // apksigner's check, which the setting asks for.
    apksignerCheck.emplace("PENDROK_VERIFY_WITH_APKSIGNER", "1");
    if (GetParam().kind == MainForm::JobKind::Sign) {
      platform::ProcessSpec keytool{u"keytool",
                                    {u"-genkeypair", u"-alias", u"myapp", u"-keyalg", u"RSA", u"-keysize", u"2048",
                                     u"-validity", u"3650", u"-keystore", test::textPath(programDirectory.keystore()),
                                     u"-storepass:env", u"HUNG_TOOL_PASSWORD", u"-dname", u"CN=MyApp", u"-noprompt"},
                                    {},
                                    {{u"HUNG_TOOL_PASSWORD", kKeystorePassword}}};
      ASSERT_TRUE(platform::runProcess(keytool, [](BytesView) {}).exitCode == 0) << "keytool made no keystore";
    }
    fs::create_directories(project / "dist");
    fs::copy_file(PENDROK_SAMPLE_CLIENT_APK, project / "dist" / "client.apk");
    test::writeRaw(project / "dist" / "new_client.apk", "the earlier signed package");
  }

  std::vector<long> hungProcesses() const {
    std::vector<long> ids;
    std::ifstream in(pids);
    for (long id = 0; in >> id;) ids.push_back(id);
    return ids;
  }

  // Waits until the stand-in hangs; false when it never did.
  bool waitForTheHang() {
    for (int attempt = 0; attempt < 1200 && hungProcesses().size() < 2; ++attempt) std::this_thread::sleep_for(50ms);
    return hungProcesses().size() == 2;
  }

  void expectNothingLeft(const TreeSnapshot& before) {
    for (long id : hungProcesses()) EXPECT_TRUE(test::processEnds(id)) << "process " << id << " was left running";
    EXPECT_EQ(differences(before, projectSnapshot()), std::vector<std::string>{});
  }

  test::TempDir standIns;
  const fs::path pids = standIns.path() / "pids";
  std::optional<test::ScopedVariable> path;
  std::optional<test::ScopedVariable> apksignerCheck;
};

TEST_P(HungToolTest, ASilentToolIsEndedAfterTheSilenceLimitAndTheJobFails) {
  test::ScopedVariable limit("PENDROK_TOOL_TIMEOUT", "1");
  const TreeSnapshot before = projectSnapshot();
  const std::size_t mark = road->logMark();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(road->press(GetParam().button));
  road->waitForJobs();

  const Text log = road->logSince(mark);
  EXPECT_EQ(road->kit().lastActivitySucceeded(), false) << test::utf8(log);
  EXPECT_FALSE(road->kit().lastActivityCancelled());
  EXPECT_NE(log.find(u"\r\n" + Text(GetParam().tool) + u"超过1秒无输出，已结束\r\n"), Text::npos) << test::utf8(log);
  EXPECT_EQ(log.find(u"完成"), Text::npos) << test::utf8(log);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 120s) << "the limit ended the tool, not its own end";
  ASSERT_EQ(hungProcesses().size(), 2u) << "the stand-in hung";
  expectNothingLeft(before);
  EXPECT_TRUE(road->kit().isEnabled(GetParam().button));
}

TEST_P(HungToolTest, ACancelledJobEndsItsToolsAndSaysSo) {
  const TreeSnapshot before = projectSnapshot();
  const std::size_t mark = road->logMark();
  ASSERT_TRUE(road->press(GetParam().button));
  ASSERT_TRUE(waitForTheHang()) << test::utf8(road->log());
  const Text job = GetParam().kind == MainForm::JobKind::Build ? u"编译" : u"签名";
  EXPECT_EQ(road->kit().currentActivity(), std::optional<Text>(job));
  ASSERT_TRUE(road->kit().requestCancel());
  road->waitForJobs();

  const Text log = road->logSince(mark);
  EXPECT_EQ(road->kit().lastActivitySucceeded(), false);
  EXPECT_TRUE(road->kit().lastActivityCancelled());
  EXPECT_TRUE(road->kit().lastActivityCancelled());
  EXPECT_NE(log.find(u"\r\n已取消，" + Text(GetParam().tool) + u"已结束\r\n"), Text::npos) << test::utf8(log);
  EXPECT_TRUE(log.ends_with(u"\r\n" + job + u"已取消\r\n")) << test::utf8(log);
  expectNothingLeft(before);

  // A cancel with no job running does nothing; the next job runs.
  EXPECT_TRUE(road->kit().requestCancel());
  EXPECT_TRUE(road->kit().isEnabled(GetParam().button));
}

INSTANTIATE_TEST_SUITE_P(Tools, HungToolTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HungCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok::road
