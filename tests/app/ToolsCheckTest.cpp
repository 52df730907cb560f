// The start-up check for the tools Pendrok drives, on its own and as the
// form runs it once the window has been built.
#include "app/ToolsCheck.h"

#include <gtest/gtest.h>

#include "app/MainForm.h"
#include "tests/app/RecordingFileDialog.h"
#include "tests/app/ToolStandIns.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/memory/MemoryUiKit.h"

namespace pendrok {
namespace {

// A search path of one directory and a program directory, each holding the
// tools of a row and no others.
class ToolsCheckTest : public ::testing::Test {
 protected:
  void provide(std::initializer_list<std::string> tools) {
    for (const std::string& tool : tools) {
      if (tool.ends_with(".jar")) {
        test::writeRaw(programDirectory.path() / tool, "jar");
      } else {
        test::writeIdleProgram(searchPath.path() / tool);
      }
    }
  }
  Text programDirectoryText() const { return programDirectory.text() + u"/"; }

  test::TempDir searchPath;
  test::TempDir programDirectory;
  test::ScopedVariable path{"PATH", searchPath.path().string()};
};

// Java is named with what needs it and what does not: nothing is refused for want of it.
Text javaLine() {
  return test::u(
      "\r\n未找到 java：反编译、apktool 的编译和代码中的两项设置（SDK域名、注册地址）需要它；"
      "选择、改、直接生成、签名和不经 apktool 的批量不需要。请安装 Java 运行环境（如 default-jre）\r\n");
}

// keytool is none of them: the keystore is made in the process.
TEST_F(ToolsCheckTest, SaysNothingWhenEveryToolIsThere) {
  provide({"java", "apktool.jar", "apksigner.jar"});
  EXPECT_TRUE(missingToolMessages(programDirectoryText()).empty());
}

TEST_F(ToolsCheckTest, ApksignerIsNotNeeded) {
  // Packages are signed and verified in the process; apksigner is an optional check.
  provide({"java", "apktool.jar"});
  EXPECT_TRUE(missingToolMessages(programDirectoryText()).empty());
}

TEST_F(ToolsCheckTest, ASearchPathWithoutJavaGivesOneLineSayingWhatToInstall) {
  provide({"apktool.jar", "apksigner.jar"});
  EXPECT_EQ(missingToolMessages(programDirectoryText()), std::vector<Text>{javaLine()});
}

TEST_F(ToolsCheckTest, NamesEveryMissingToolInTurnAndWhereAJarBelongs) {
  std::vector<Text> messages = missingToolMessages(programDirectoryText());
  const Text directory = programDirectoryText();
  EXPECT_EQ(messages, (std::vector<Text>{
                          javaLine(),
                          test::u("\r\n未找到 apktool.jar，请将其放到程序目录：") + directory + u"\r\n",
                      }));
}

TEST_F(ToolsCheckTest, ADirectoryOrAFileThatCannotRunDoesNotCount) {
  std::filesystem::create_directory(programDirectory.path() / "apktool.jar");
  std::filesystem::create_directory(programDirectory.path() / "apksigner.jar");
  test::writeRaw(searchPath.path() / "java", "not a program");  // not executable
  std::vector<Text> messages = missingToolMessages(programDirectoryText());
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], javaLine());
}

class FormToolsCheckTest : public ToolsCheckTest {
 protected:
  // Runs a form over the memory kit and gives its log.
  Text logAfterRun(bool checkToolsAtStart) {
    ui::MemoryUiKit kit;
    test::RecordingFileDialog dialog;
    FormServices services{[this] { return programDirectoryText(); }, [](const Text&) {}, u"password"};
    services.checkToolsAtStart = checkToolsAtStart;
    MainForm form(kit, dialog, std::move(services));
    EXPECT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData())));
    return kit.text(u"编辑框EX_信息显示");
  }
};

TEST_F(FormToolsCheckTest, TheFormLogsTheMissingToolsOnceTheWindowIsBuilt) {
  provide({"apktool.jar", "apksigner.jar"});
  EXPECT_EQ(logAfterRun(true), javaLine());
}

TEST_F(FormToolsCheckTest, TheCheckIsOffUnlessTheFrontEndTurnsItOn) {
  EXPECT_EQ(logAfterRun(false), u"");
}

}  // namespace
}  // namespace pendrok
