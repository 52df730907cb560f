// The real window: the form on the Qt kit, built from the embedded design.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "app/MainForm.h"
#include "tests/app/RecordingFileDialog.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MainWindowControls.h"
#include "tests/ui/QtTestApplication.h"
#include "ui/qt/QtText.h"
#include "ui/qt/QtUiKit.h"

namespace pendrok {
namespace {

class MainWindowQtTest : public ::testing::Test {
 protected:
  MainWindowQtTest() { test::qtApplication(); }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) << error;
  }

  QWidget* widget(TextView name) { return kit.widget(form.controlByName(name)); }

  ui::QtUiKit kit{ui::QtUiKit::Options{.runModalLoop = false}};
  test::RecordingFileDialog dialog;
  MainForm form{kit, dialog, FormServices{[] { return Text(); }, [](const Text&) {}, u"password"}};
};

TEST_F(MainWindowQtTest, EveryMemberIsBoundToTheWidgetOfItsNameInItsInitialState) {
  for (const test::ExpectedControl& expected : test::kExpectedControls) {
    SCOPED_TRACE(test::utf8(Text(expected.name)));
    QWidget* control = widget(expected.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->objectName(), ui::toQString(expected.name));
    EXPECT_EQ(control->isEnabled(), !expected.disabled);
    EXPECT_TRUE(control->isVisible());
    if (expected.kind != ui::ControlKind::Window) {
      EXPECT_EQ(control->geometry(), QRect(expected.left, expected.top, expected.width, expected.height));
    }
  }
  EXPECT_EQ(kit.window()->windowTitle(), QStringLiteral("Pendrok"));
  EXPECT_EQ(kit.window()->size(), QSize(784, 650));
}

TEST_F(MainWindowQtTest, TheInitialWindowLooksRight) {
  QPixmap shot = kit.window()->grab();
  EXPECT_EQ(shot.deviceIndependentSize().toSize(), QSize(784, 650));
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(PENDROK_SCREENSHOT_DIR)));
  EXPECT_TRUE(shot.save(QStringLiteral(PENDROK_SCREENSHOT_DIR "/window-initial.png")));
}

TEST_F(MainWindowQtTest, ChoosingAnApkThroughTheButtonFillsThePathAndEnablesUnpack) {
  Text chosen = test::u("/home/operator/游戏/client.apk");
  dialog.answer(chosen);
  qobject_cast<QPushButton*>(widget(u"按钮EX_apk选择"))->click();
  ASSERT_EQ(dialog.questions.size(), 1u);
  EXPECT_EQ(dialog.questions[0].title, u"选择apk");
  EXPECT_EQ(qobject_cast<QLineEdit*>(widget(u"编辑框EX_APK路径"))->text(), ui::toQString(chosen));
  EXPECT_TRUE(widget(u"按钮EX_反编译")->isEnabled());
  EXPECT_EQ(form.projectDirectory(), test::u("/home/operator/游戏/client"));
  EXPECT_EQ(form.apkFileName(), u"client.apk");

  QDir().mkpath(QStringLiteral(PENDROK_SCREENSHOT_DIR));
  kit.window()->grab().save(QStringLiteral(PENDROK_SCREENSHOT_DIR "/window-apk-chosen.png"));
}

}  // namespace
}  // namespace pendrok
