// One piece of work on the project at a time: while a job holds the project,
// every change and every other job is refused with the busy line, even a
// click that reaches the form although its button is disabled, and nothing
// changes. Once the job has ended the same work goes through.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/road/UnpackedSample.h"

namespace pendrok::road {
namespace {

const Text kBusyLine = u"\r\n有任务正在运行，请等待其结束后再操作\r\n";

const char16_t* const kProjectWork[] = {
    u"按钮EX_反编译",     u"按钮EX_编译",       u"按钮EX_签名",       u"按钮EX_名称包名修改",
    u"按钮EX_热更修改",   u"按钮EX_补丁地址修改", u"按钮EX_SDK域名修改", u"按钮EX_注册地址修改",
    u"按钮EX_背景修改",   u"按钮EX_图标修改",   u"按钮EX_背景视频修改", u"按钮EX_备用IP",
    u"按钮EX_备用地址",   u"按钮EX_版本号",
};

class BusyProjectTest : public UnpackedSampleTest {
 protected:
  void typeNewValues() {
    road->type(u"编辑框EX_app名称", u"新名字");
    road->type(u"编辑框EX_包名", u"com.busy.game");
    for (const char16_t* box : {u"编辑框EX_热更ip", u"编辑框EX_补丁地址", u"编辑框EX_备用IP",
                                u"编辑框EX_备用地址", u"编辑框EX_版本号", u"编辑框EX_SDK域名",
                                u"编辑框EX_注册地址"}) {
      road->type(box, u"busy.example.cn");
    }
    // A port is a number.
    road->type(u"编辑框EX_端口", u"9001");
    const std::filesystem::path video = work.path() / "login.mp4";
    test::writeRaw(video, "a video");
    road->pick(u"按钮EX_背景视频选择", test::textPath(video));
  }
};

TEST_F(BusyProjectTest, WorkIsRefusedWhileAJobHoldsTheProjectAndGoesThroughAfterwards) {
  typeNewValues();
  const TreeSnapshot before = projectSnapshot();
  ASSERT_TRUE(road->form().beginJob(MainForm::JobKind::Build));

  EXPECT_FALSE(road->kit().isEnabled(u"按钮EX_apk选择"));
  for (const char16_t* button : kProjectWork) {
    SCOPED_TRACE(test::utf8(button));
    EXPECT_FALSE(road->press(button)) << "the button is disabled";
    // A click already on its way when the button was disabled.
    const std::size_t mark = road->logMark();
    road->form().onButtonClicked(road->form().controlByName(button));
    EXPECT_EQ(road->logSince(mark), kBusyLine);
  }
  EXPECT_EQ(road->form().jobs().runningJobs(), 0);
  EXPECT_EQ(differences(before, projectSnapshot()), std::vector<std::string>{});
  EXPECT_TRUE(road->messageBoxes().empty());
  EXPECT_FALSE(std::filesystem::exists(programDirectory.keystore()));

  road->form().endJob(MainForm::JobKind::Build, true);
  for (const char16_t* button : kProjectWork) EXPECT_TRUE(road->kit().isEnabled(button)) << test::utf8(button);
  const std::size_t mark = road->logMark();
  ASSERT_TRUE(road->press(u"按钮EX_热更修改"));
  EXPECT_EQ(road->logSince(mark), u"\r\n热更ip修改成功\r\n\r\n热更端口修改成功\r\n");
}

}  // namespace
}  // namespace pendrok::road
