// The first signing makes the keystore in the process, with the check line
// and the missing-keystore line and nothing of a tool between them, and no
// keytool on the search path; a keystore that cannot be written is reported
// with its cause as the failed generation, and the signing does not go on.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "app/MainForm.h"
#include "platform/CodePages.h"
#include "tests/app/RecordingFileDialog.h"
#include "tests/app/ToolStandIns.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/memory/MemoryUiKit.h"
#include "signing/keystore/SignerKeystore.h"

namespace pendrok {
namespace {

class KeystoreGenerationTest : public ::testing::Test {
 protected:
  void clickSign() {
    ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) << error;
    // The package whose build the signing takes: the keystore comes first.
    dialog.answer(programDirectory.text() + u"/client.apk");
    ASSERT_TRUE(kit.click(u"按钮EX_apk选择"));
    form.jobs().waitUntilIdle();  // the choice reads the package's settings (there are none)
    kit.setText(u"编辑框EX_信息显示", Text());
    choiceFailures = form.log().failures();
    ASSERT_TRUE(kit.click(u"按钮EX_签名"));
    form.jobs().waitUntilIdle();
  }

  test::TempDir searchPath;  // empty: no keytool, no java
  test::TempDir programDirectory;
  test::ScopedVariable path{"PATH", searchPath.path().string()};
  std::filesystem::path keystore = programDirectory.path() / "tavo.keystore";
  ui::MemoryUiKit kit;
  test::RecordingFileDialog dialog;
  MainForm form{kit, dialog, FormServices{[this] { return programDirectory.text() + u"/"; }, [](const Text&) {},
                                          u"password"}};
  std::string error;
  int choiceFailures = 0;
};

TEST_F(KeystoreGenerationTest, TheFirstSigningMakesTheKeystoreWithoutKeytool) {
  clickSign();
  // The signing goes on at once: nothing stands between the keystore step's lines and its start.
  const Text log = kit.text(u"编辑框EX_信息显示");
  EXPECT_TRUE(log.starts_with(u"\r\n检测本机签名文件是否存在……\r\n"
                              u"\r\n本机签名文件不存在，重新生成中……\r\n"
                              u"\r\n开始急速签名……\r\n"))
      << platform::encodeUtf8(log);
  EXPECT_EQ(log.find(u"生成签名秘钥失败"), Text::npos) << platform::encodeUtf8(log);
  ASSERT_TRUE(std::filesystem::is_regular_file(keystore));
  // Made under the form's password setting.
  const KeystoreRead read = loadSignerKey(test::textPath(keystore), u"password", u"password", u"");
  EXPECT_TRUE(read.key) << platform::encodeUtf8(describeKeystoreProblem(read.problem));
}

TEST_F(KeystoreGenerationTest, AKeystoreThatCannotBeWrittenIsReportedWithItsCauseAndTheSigningStops) {
  // The keystore's name leads into a directory that does not exist.
  std::filesystem::create_symlink(programDirectory.path() / "missing" / "tavo.keystore", keystore);
  clickSign();
  const Text log = kit.text(u"编辑框EX_信息显示");
  const Text cause = u"\r\n无法写入 " + programDirectory.text() + u"//tavo.keystore：" +
                     platform::decodeUtf8(std::strerror(ENOENT)) + u"\r\n";
  const Text failed = u"\r\n生成签名秘钥失败，请自行准备秘钥放到运行目录更名为：tavo.keystore\r\n";
  EXPECT_EQ(log, u"\r\n检测本机签名文件是否存在……\r\n"
                 u"\r\n本机签名文件不存在，重新生成中……\r\n" +
                     cause + failed)
      << platform::encodeUtf8(log);
  EXPECT_EQ(form.log().failures(), choiceFailures + 1);
  EXPECT_TRUE(kit.messageBoxes().empty());
  EXPECT_FALSE(std::filesystem::exists(programDirectory.path() / "missing"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(programDirectory.path()), {}), 1)
      << "nothing but the link: no half-written keystore";
}

}  // namespace
}  // namespace pendrok
