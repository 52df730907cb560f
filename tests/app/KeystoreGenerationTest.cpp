// The first signing makes the keystore with keytool; a keytool that fails,
// or ends without having written the keystore, is reported as the failed
// generation, and the signing does not go on.
#include <gtest/gtest.h>

#include "app/MainForm.h"
#include "tests/app/RecordingFileDialog.h"
#include "tests/app/ToolStandIns.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/memory/MemoryUiKit.h"

namespace pendrok {
namespace {

struct FailingKeytool {
  const char* name;
  const char* script;
};

class KeystoreGenerationTest : public ::testing::TestWithParam<FailingKeytool> {
 protected:
  test::TempDir searchPath;
  test::TempDir programDirectory;
  test::ScopedVariable path{"PATH", searchPath.path().string()};
  ui::MemoryUiKit kit;
  test::RecordingFileDialog dialog;
};

TEST_P(KeystoreGenerationTest, IsReportedAsTheFailedGenerationAndTheSigningStops) {
  test::writeScript(searchPath.path() / "keytool", GetParam().script);
  MainForm form(kit, dialog,
                FormServices{[this] { return programDirectory.text() + u"/"; }, [](const Text&) {}, u"password"});
  std::string error;
  ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) << error;
  // The package whose build the signing takes: the keystore comes first.
  dialog.answer(programDirectory.text() + u"/client.apk");
  ASSERT_TRUE(kit.click(u"按钮EX_apk选择"));

  ASSERT_TRUE(kit.click(u"按钮EX_签名"));
  form.jobs().waitUntilIdle();
  EXPECT_EQ(kit.text(u"编辑框EX_信息显示"),
            u"\r\n检测本机签名文件是否存在……\r\n"
            u"\r\n本机签名文件不存在，重新生成中……\r\n"
            u"\r\n生成签名秘钥失败，请自行准备秘钥放到运行目录更名为：tavo.keystore\r\n");
  EXPECT_EQ(form.log().failures(), 1);
  EXPECT_TRUE(kit.messageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Keytool, KeystoreGenerationTest,
                         ::testing::Values(FailingKeytool{"ExitsWithAnError", "exit 1\n"},
                                           FailingKeytool{"WritesNoKeystore", "exit 0\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok
