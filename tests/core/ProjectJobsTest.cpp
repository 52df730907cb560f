// The jobs on a project with a log of their own: a signing with nothing to
// sign, tools that cannot be started, and two signings that both find no
// keystore.
#include "workspace/ProjectJobs.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "platform/Files.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/ScopedEnvironment.h"

#include "signing/keystore/SignerKeystore.h"

namespace pendrok::core {
namespace {

namespace fs = std::filesystem;

// A search path that holds no program: no tool can be started.
class JobsWithoutTools : public ::testing::Test {
 protected:
  // The result ends in a separator. The job context and keystorePaths both get this same text, so
  // they speak of the same directory.
  Text programDirectory() const { return programDirectory_.text() + platform::kPathSeparator; }

  // Members are initialised in the order they are declared, and path_ reads this directory's path,
  // so the directory has to come first. Destruction runs the other way, so path_ goes before the
  // directory it names.
  test::TempDir emptySearchPath_;
  test::ScopedVariable path_{"PATH", emptySearchPath_.path().string()};
  test::TempDir programDirectory_;
  SmallProject project_;
  CommandRunner runner_;
  RecordingLog log_;
  // Stays last: its initialiser uses the runner and the log and calls programDirectory(), which
  // reads programDirectory_. Higher up it would read a member not yet constructed.
  JobContext context_{runner_, log_, programDirectory()};
};

TEST_F(JobsWithoutTools, SigningWithoutABuildReportsItAndLogsNoFailure) {
  const SigningKey key{keystorePaths(programDirectory()), u"password"};
  const TreeContent before = treeContent(project_.directory());

  EXPECT_EQ(signPackage(context_, project_.layout(), key), SigningResult::MissingBuildOutput);

  // The missing build is told through the result alone, so the failure count stays at 0.
  EXPECT_EQ(log_.failures(), 0);
  EXPECT_EQ(treeDifferences(before, treeContent(project_.directory())), "");
}

TEST_F(JobsWithoutTools, AKeystoreTheOperatorNamedIsNeverMadeItsAbsenceIsAFailure) {
  // The temporary directory starts empty, so the named keystore is absent from the beginning.
  const fs::path named = fs::path(test::fsPath(programDirectory())) / "release.jks";
  const SigningKey key = SigningKey::named(test::textPath(named), u"password", u"release", std::nullopt);

  EXPECT_FALSE(ensureKeystore(context_, key));

  EXPECT_FALSE(fs::exists(named));
  // An assertion that stops the test, because back() on an empty list of lines would be undefined.
  ASSERT_EQ(log_.failures(), 1);
  EXPECT_NE(log_.lines().back().text.find(test::textPath(named)), Text::npos) << test::utf8(log_.lines().back().text);
}

const Text kJavaNotFound = u"\r\n无法启动apktool：找不到程序java（不在搜索路径中）\r\n";

// Copies every logged line, whatever its kind, so comparing the whole list also shows that nothing
// else was logged.
std::vector<Text> failureLines(const RecordingLog& log) {
  std::vector<Text> lines;
  for (const auto& line : log.lines()) lines.push_back(line.text);
  return lines;
}

TEST_F(JobsWithoutTools, AnUnpackThatCannotStartNamesTheToolAndLeavesTheProject) {
  // The package lies beside the project directory, not in it, so writing it does not disturb the
  // tree comparison.
  const fs::path apk = project_.directory().parent_path() / "client.apk";
  test::writeRaw(apk, "PK\x03\x04 not really a package");
  const TreeContent before = treeContent(project_.directory());

  const ToolOutcome outcome = unpackPackage(context_, test::textPath(apk), project_.layout());

  EXPECT_FALSE(outcome.ran);
  EXPECT_FALSE(outcome.succeeded);
  // An unpack logs two failures: the tool that did not start, then the job's own closing line.
  EXPECT_EQ(failureLines(log_), (std::vector<Text>{kJavaNotFound, u"\r\n反编译失败\r\n"}));
  EXPECT_EQ(log_.failures(), 2);
  EXPECT_EQ(treeDifferences(before, treeContent(project_.directory())), "");
}

TEST_F(JobsWithoutTools, ABuildThatCannotStartNamesTheToolAndEndsNothing) {
  const ToolOutcome outcome = buildPackage(context_, project_.layout());

  EXPECT_FALSE(outcome.ran);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(failureLines(log_), std::vector<Text>{kJavaNotFound});
  EXPECT_EQ(log_.failures(), 1);
  EXPECT_FALSE(fs::exists(test::fsPath(project_.layout().distDirectory())));
}

const Text kCheckLine = u"\r\n检测本机签名文件是否存在……\r\n";
const Text kGenerationLine = u"\r\n本机签名文件不存在，重新生成中……\r\n";

// The keystore is made in the process, with no tool on the search path; the
// second signing asks while the first one's key is being made.
TEST_F(JobsWithoutTools, TwoSigningsThatFindNoKeystoreMakeItOnce) {
  const SigningKey key{keystorePaths(context_.programDirectory), u"password"};
  ASSERT_FALSE(fs::exists(test::fsPath(key.keystore.forCheck)));

  std::latch start(2);
  bool made[2] = {false, false};
  std::thread signings[2];
  for (int i = 0; i < 2; ++i) {
    signings[i] = std::thread([&, i] {
      start.arrive_and_wait();
      made[i] = ensureKeystore(context_, key);
    });
  }
  for (std::thread& signing : signings) signing.join();

  EXPECT_TRUE(made[0]);
  EXPECT_TRUE(made[1]);
  const KeystoreRead read = loadSignerKey(key.keystore.forCheck, u"password", u"password", u"");
  EXPECT_TRUE(read.key) << test::utf8(describeKeystoreProblem(read.problem));
  EXPECT_EQ(log_.count(kCheckLine), 2);
  EXPECT_EQ(log_.count(kGenerationLine), 1);
  EXPECT_EQ(log_.lines().size(), 3u);
  EXPECT_EQ(log_.failures(), 0);
}

}  // namespace
}  // namespace pendrok::core
