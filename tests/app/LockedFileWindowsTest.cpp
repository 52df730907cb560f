// A change whose target another program holds open without sharing (as an
// editor or a virus scanner on Windows does): the change is reported as a
// failure, the held file keeps every byte, nothing else appears beside it,
// and once the file is let go the same change goes through.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "app/MainForm.h"
#include "tests/app/QuietServices.h"
#include "tests/app/RecordingFileDialog.h"
#include "tests/support/LogPattern.h"
#include "tests/support/TestSupport.h"
#include "ui/memory/MemoryUiKit.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;
using test::readRaw;
using test::writeRaw;

// Opens a file for reading and lets nobody else read, write, rename or delete it.
class HeldFile {
 public:
  // The share mode of 0 is what shuts everyone else out, and it lasts as long as the handle is
  // open. OPEN_EXISTING creates nothing, so a missing file leaves INVALID_HANDLE_VALUE, which
  // held() reports.
  explicit HeldFile(const fs::path& path)
      : handle_(CreateFileW(path.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() { release(); }
  // Two copies would close the same handle twice, so copying is ruled out.
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Resetting the handle makes a second call do nothing, so a test can let go early and the
  // destructor still runs without closing it again.
  void release() {
    if (held()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// Counts the direct children only; a subdirectory counts as one entry, and a missing directory
// throws.
std::size_t entriesIn(const fs::path& directory) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

struct LockedChange {
  const char* name;
  const char* target;  // relative to the project
  std::string contents;
  std::function<void(ui::MemoryUiKit&, test::RecordingFileDialog&, const test::TempDir&)> prepare;
  const char16_t* button;
  Text failed;  // "…" stands for a cause (test::matchesLog), which names the held file
  int failureLines;
  Text succeeded;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const LockedChange& change, std::ostream* out) { *out << change.name; }

class LockedFileTest : public ::testing::TestWithParam<LockedChange> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) << error;
    dialog.answer(work.file("client.apk"));
    ASSERT_TRUE(kit.click(u"按钮EX_apk选择"));
    form.jobs().waitUntilIdle();  // the choice reads the package's settings (there is no package)
    kit.setText(u"编辑框EX_信息显示", Text());
  }

  ui::MemoryUiKit kit;
  test::RecordingFileDialog dialog;
  MainForm form{kit, dialog, test::quietServices()};
  test::TempDir work;
};

TEST_P(LockedFileTest, TheChangeFailsWhileTheFileIsHeldAndGoesThroughOnceItIsLetGo) {
  const LockedChange& change = GetParam();
  const fs::path target = work.path() / "client" / change.target;
  fs::create_directories(target.parent_path());
  writeRaw(target, change.contents);
  change.prepare(kit, dialog, work);

  HeldFile held(target);
  ASSERT_TRUE(held.held());
  ASSERT_TRUE(kit.click(change.button));
  const Text failed = kit.text(u"编辑框EX_信息显示");
  EXPECT_TRUE(test::matchesLog(failed, change.failed)) << test::utf8(failed);
  EXPECT_EQ(test::occurrences(failed, test::textPath(fs::path(target).make_preferred())), change.failureLines)
      << test::utf8(failed);
  held.release();
  EXPECT_EQ(readRaw(target), change.contents);
  EXPECT_EQ(entriesIn(target.parent_path()), 1u) << "a temporary file was left beside the target";

  kit.setText(u"编辑框EX_信息显示", Text());
  ASSERT_TRUE(kit.click(change.button));
  EXPECT_EQ(kit.text(u"编辑框EX_信息显示"), change.succeeded);
  EXPECT_NE(readRaw(target), change.contents);
  EXPECT_EQ(entriesIn(target.parent_path()), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LockedFileTest,
    ::testing::Values(
        LockedChange{"HotUpdateServer", "assets/updatebase/ini/autoupdate.ini",
                     "; update servers\r\n[Android]\r\nserver1=10.0.0.1\r\nport1=8080\r\n",
                     [](ui::MemoryUiKit& kit, test::RecordingFileDialog&, const test::TempDir&) {
                       kit.setText(u"编辑框EX_热更ip", u"locked.example.cn");
                       kit.setText(u"编辑框EX_端口", u"9100");
                     },
                     u"按钮EX_热更修改", u"\r\n热更ip修改失败：…\r\n\r\n热更端口修改失败：…\r\n", 2,
                     u"\r\n热更ip修改成功\r\n\r\n热更端口修改成功\r\n"},
        LockedChange{"LoginVideo", "assets/sound/video/login.mp4", std::string(4096, 'o'),
                     [](ui::MemoryUiKit& kit, test::RecordingFileDialog& dialog, const test::TempDir& work) {
                       writeRaw(work.path() / "new-login.mp4", std::string(8192, 'n'));
                       dialog.answer(work.file("new-login.mp4"));
                       ASSERT_TRUE(kit.click(u"按钮EX_背景视频选择"));
                     },
                     u"按钮EX_背景视频修改", u"\r\n修改背景视频失败：…\r\n", 1,
                     u"\r\n修改背景视频成功\r\n"}),
    [](const ::testing::TestParamInfo<LockedChange>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendrok
