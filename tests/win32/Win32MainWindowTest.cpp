// The real window on Windows: the form on the Win32 kit, built from the design
// that pendrok.exe carries as RCDATA 500.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/MainForm.h"
#include "workspace/ProjectJobs.h"
#include "tests/app/QuietServices.h"
#include "tests/app/RecordingFileDialog.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MainWindowControls.h"
#include "tests/ui/SampleBoxValues.h"
#include "platform/CodePages.h"
#include "tests/win32/WindowTestSupport.h"
#include "ui/win32/DesignResource.h"
#include "ui/win32/Win32UiKit.h"

namespace pendrok {
namespace {

using namespace std::chrono_literals;

// The program's own executable, loaded for its resources only.
class ProgramResources {
 public:
  // As a data file the program is mapped without its entry point being run. A failed load leaves
  // module_ null, which SetUp checks before it reads the design.
  ProgramResources()
      : module_(LoadLibraryExW((test::testBinaryDirectory() / "pendrok.exe").wstring().c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE)) {}
  ~ProgramResources() {
    // FreeLibrary is skipped after a failed load, when there is nothing to release.
    if (module_) FreeLibrary(module_);
  }
  HMODULE module() const { return module_; }

 private:
  HMODULE module_;
};

class Win32MainWindowTest : public ::testing::Test {
 protected:
  // Checks the program's resource against the embedded design before building from it, so a wrong
  // resource is reported as such and not as odd controls later. The indicator is set before run,
  // which builds the window. A fatal failure here keeps the test body from running.
  void SetUp() override {
    ASSERT_NE(program.module(), nullptr);
    BytesView design = ui::win32::designResource(program.module());
    ASSERT_EQ(design, ui::embeddedDesignData()) << "RCDATA 500 holds the window design";
    form.setActivityIndicator(&kit);  // as the program does
    std::string error;
    ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(design), &error)) << error;
  }

  HWND control(TextView name) { return kit.control(form.controlByName(name)); }
  Text logText() { return kit.GetAttribute_EditBoxEx(form.编辑框EX_信息显示); }
  // A package chosen or dropped is read on a job's thread, whose calls into
  // the kit this, the window's thread, carries out.
  bool jobsEnded() { return test::pumpMessagesUntil([&] { return form.jobs().runningJobs() == 0; }, 30s); }

  // Members are built in this order and destroyed in reverse: GDI+ is up before the kit exists and
  // goes down after it, and the form goes before the kit and the dialog it was given.
  test::GdiplusForTests gdiplus;
  ProgramResources program;
  ui::Win32UiKit kit{ui::Win32UiKit::Options{.runModalLoop = false}};
  test::RecordingFileDialog dialog;
  MainForm form{kit, dialog, test::quietServices()};
};

TEST_F(Win32MainWindowTest, EveryMemberIsBoundToTheControlOfItsNameInItsInitialState) {
  for (const test::ExpectedControl& expected : test::kExpectedControls) {
    SCOPED_TRACE(test::utf8(Text(expected.name)));
    HWND native = control(expected.name);
    ASSERT_NE(native, nullptr);
    // IsWindowEnabled gives a BOOL, where any nonzero value means true, so it is turned into a
    // bool before the comparison.
    EXPECT_EQ(IsWindowEnabled(native) != FALSE, !expected.disabled);
    EXPECT_TRUE(IsWindowVisible(native));
    // The window text of an edit box is its content, so captions are compared for the other kinds
    // only, with picture boxes left out as well.
    if (expected.kind != ui::ControlKind::EditBox && expected.kind != ui::ControlKind::PictureBox) {
      EXPECT_EQ(test::textOf(native), Text(expected.caption));
    }
  }
  // These two are also checked by name, so the initial state that the choosing test starts from
  // does not rest on the table alone.
  EXPECT_FALSE(IsWindowEnabled(control(u"编辑框EX_APK路径")));
  EXPECT_FALSE(IsWindowEnabled(control(u"按钮EX_反编译")));
  EXPECT_EQ(test::textOf(kit.window()), u"Pendrok");
  EXPECT_TRUE(test::saveScreenshot(kit.window(), test::screenshotDirectory() / "win32-window.png"));
}

// How wide `text` is in the edit box's own font, and how wide the room the box
// gives its text.
int textWidthIn(HWND edit, const Text& text) {
  HDC dc = GetDC(edit);
  HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.c_str()), static_cast<int>(text.size()), &size);
  SelectObject(dc, before);
  ReleaseDC(edit, dc);
  return size.cx;
}

RECT textRoomOf(HWND edit) {
  RECT room{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
  return room;
}

// The index of the character the edit box shows at `x` of its text room.
int characterAt(HWND edit, int x) {
  const RECT room = textRoomOf(edit);
  const LRESULT found = SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(x, (room.top + room.bottom) / 2));
  return LOWORD(found);
}

TEST_F(Win32MainWindowTest, EveryBoxShowsTheSampleClientsValueWhole) {
  for (const test::BoxValue& sample : test::kSampleBoxValues) {
    const Text value = platform::decodeUtf8(sample.value);
    SCOPED_TRACE(test::utf8(Text(sample.box)));
    kit.SetAttribute_EditBoxEx(form.controlByName(sample.box), value);
    HWND box = control(sample.box);
    const RECT room = textRoomOf(box);
    EXPECT_LE(textWidthIn(box, value), room.right - room.left) << sample.value;
    EXPECT_EQ(characterAt(box, room.left + 1), 0) << "the value's start is scrolled away";
  }
  EXPECT_TRUE(test::saveScreenshot(kit.window(), test::screenshotDirectory() / "win32-window-sample-values.png"));
}

TEST_F(Win32MainWindowTest, AValueWiderThanItsBoxShowsItsEnd) {
  const Text path(test::kLongVideoPath);
  kit.SetAttribute_EditBoxEx(form.编辑框EX_背景视频, path);
  HWND box = control(u"编辑框EX_背景视频");
  const RECT room = textRoomOf(box);
  ASSERT_GT(textWidthIn(box, path), room.right - room.left) << "the path must be wider than its box";
  EXPECT_EQ(test::textOf(box), path);
  EXPECT_GT(characterAt(box, room.left + 1), 0) << "the box shows the path's start";
  EXPECT_GE(characterAt(box, room.right - 2), static_cast<int>(path.size()) - 2) << "the box hides the file's name";
  EXPECT_TRUE(test::saveScreenshot(kit.window(), test::screenshotDirectory() / "win32-window-long-video-path.png"));
}

TEST_F(Win32MainWindowTest, TheBatchsGroupStartsLevelWithTheStages) {
  RECT stage1{}, batch{};
  GetWindowRect(control(u"分组框EX_反编译"), &stage1);
  GetWindowRect(control(u"分组框EX_批量"), &batch);
  EXPECT_EQ(batch.top, stage1.top);
  RECT stage3{};
  GetWindowRect(control(u"分组框EX_编译签名"), &stage3);
  EXPECT_EQ(batch.bottom, stage3.bottom);
}

TEST_F(Win32MainWindowTest, ChoosingAnApkThroughTheButtonFillsThePathAndEnablesUnpack) {
  const Text chosen = u"C:\\运营\\游戏\\client.apk";
  dialog.answer(chosen);
  SendMessageW(control(u"按钮EX_apk选择"), BM_CLICK, 0, 0);
  ASSERT_TRUE(jobsEnded());
  ASSERT_EQ(dialog.questions.size(), 1u);
  EXPECT_EQ(dialog.questions[0].title, u"选择apk");
  ASSERT_EQ(dialog.questions[0].filters.size(), 1u);
  // A package or a split set as stores ship it.
  EXPECT_EQ(dialog.questions[0].filters[0].displayName, u"apk文件(*.apk;*.xapk;*.apks;*.apkm)");
  EXPECT_EQ(dialog.questions[0].filters[0].pattern, u"*.apk;*.xapk;*.apks;*.apkm");
  EXPECT_EQ(dialog.questions[0].defaultExtension, u"apk");
  EXPECT_EQ(test::textOf(control(u"编辑框EX_APK路径")), chosen);
  EXPECT_TRUE(IsWindowEnabled(control(u"按钮EX_反编译")));
  EXPECT_EQ(form.projectDirectory(), u"C:\\运营\\游戏\\client");
  EXPECT_EQ(form.apkFileName(), u"client.apk");

  // A cancelled choice empties the path box.
  SendMessageW(control(u"按钮EX_apk选择"), BM_CLICK, 0, 0);
  EXPECT_EQ(test::textOf(control(u"编辑框EX_APK路径")), u"");
}

TEST_F(Win32MainWindowTest, AJobThreadsAppendsReachTheLogWhileTheWindowThreadRuns) {
  std::thread job([&] {
    form.log().append(u"\r\n开始编译\r\n");
    form.log().append(u"I: Using Apktool 2.7.0\r\n");
  });
  EXPECT_TRUE(test::pumpMessagesUntil([&] { return logText().find(u"Apktool") != Text::npos; }));
  job.join();
  EXPECT_EQ(logText(), u"\r\n开始编译\r\nI: Using Apktool 2.7.0\r\n");

  // The window as the operator sees it with a package chosen, a picture and some log.
  dialog.answer(u"C:\\运营\\游戏\\client.apk");
  SendMessageW(control(u"按钮EX_apk选择"), BM_CLICK, 0, 0);
  ASSERT_TRUE(jobsEnded());
  kit.SetAttribute_PictureBoxEx(form.图片框EX_图标, test::pngOfOneColour(96, 96, 0x2e7d32));
  kit.SetAttribute_PictureBoxEx(form.图片框EX_背景, test::pngOfOneColour(1280, 720, 0x1565c0));
  kit.SetAttribute_EditBoxEx(form.编辑框EX_热更ip, u"update.example.com");
  EXPECT_TRUE(test::saveScreenshot(kit.window(), test::screenshotDirectory() / "win32-window-apk-chosen.png"));
}

TEST_F(Win32MainWindowTest, TheBatchsGroupTakesChangeFilesAndShowsARowPerVariant) {
  dialog.answerFiles({u"C:\\运营\\变体\\北区.ini", u"C:\\运营\\变体\\南区.ini", u"C:\\运营\\变体\\坏图标.ini"});
  SendMessageW(control(u"按钮EX_批量变体文件"), BM_CLICK, 0, 0);
  // The box shows a summary, not the paths: the count, then the file names without their
  // directory, joined by 、.
  EXPECT_EQ(test::textOf(control(u"编辑框EX_批量变体")), u"3 个：北区.ini、南区.ini、坏图标.ini");
  dialog.answerFolder(u"C:\\运营\\出包");
  SendMessageW(control(u"按钮EX_批量输出选择"), BM_CLICK, 0, 0);
  EXPECT_EQ(test::textOf(control(u"编辑框EX_批量输出")), u"C:\\运营\\出包");

  // The rows as a batch shows them, from a worker thread.
  std::atomic<bool> shown{false};
  std::thread worker([&] {
    kit.SetRowCount_ListEx(form.列表EX_批量, 3);
    kit.SetRow_ListEx(form.列表EX_批量, 0, {u"北区", u"完成", u"6.2", u"C:\\运营\\出包\\北区.apk"});
    kit.SetRow_ListEx(form.列表EX_批量, 1, {u"南区", u"正在签名", u"4.0", u"C:\\运营\\出包\\logs\\南区.log"});
    kit.SetRow_ListEx(form.列表EX_批量, 2,
                      {u"坏图标", u"失败（修改）", u"0.3", u"C:\\运营\\出包\\logs\\坏图标.log"});
    // Set after the last row call has returned, so the pumping below goes on until all three rows
    // were handed over.
    shown = true;
  });
  EXPECT_TRUE(test::pumpMessagesUntil([&] { return shown.load(); }));
  worker.join();
  EXPECT_EQ(SendMessageW(control(u"列表EX_批量"), LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_TRUE(test::saveScreenshot(kit.window(), test::screenshotDirectory() / "win32-window-batch.png"));
}

TEST_F(Win32MainWindowTest, AFileDroppedOntoTheWindowTakesThePickersRoad) {
  test::TempDir games;
  test::writeRaw(games.path() / "client.apk", "apk");
  const Text package = games.file("client.apk");
  test::dropFile(kit.window(), test::centreIn(kit.window(), control(u"编辑框EX_信息显示")), package);
  ASSERT_TRUE(jobsEnded());
  EXPECT_EQ(test::textOf(control(u"编辑框EX_APK路径")), package);
  EXPECT_TRUE(IsWindowEnabled(control(u"按钮EX_反编译")));
  EXPECT_EQ(form.apkFileName(), u"client.apk");
}

// A job whose tool hangs without a word: child_writer, which writes its
// process id and sleeps for a minute, run as the jobs run their tools.
void launchHungJob(MainForm& form) {
  // The job has to be accepted by beginJob before launchJob gets its work. A fatal failure leaves
  // only this helper, so the calling test goes on and fails at its own wait for the process id.
  ASSERT_TRUE(form.beginJob(MainForm::JobKind::Build));
  const Text childWriter = test::textPath(test::testBinaryDirectory() / "child_writer.exe");
  // The path is captured by value because the work can still run after this function has returned.
  // The form is captured by reference and has to outlive the job.
  form.launchJob(MainForm::JobKind::Build, [&form, childWriter] {
    const CommandLine hung = CommandLine(childWriter).arg(u"mypid").arg(u"sleep:60000");
    return runTool(form.jobContext(), u"child_writer", hung).succeeded();
  });
}

// The process id the hung tool wrote into the log ("pid:<n>;"), or 0.
DWORD hungToolId(const Text& log) {
  // Takes the digits between "pid:" and the next semicolon. In "pid:4312;" at is 0 and end is 8,
  // so four characters are cut from position 4. While the semicolon has not arrived the result is
  // 0, so a caller that polls never takes half a number for the id.
  const std::size_t at = log.find(u"pid:");
  const std::size_t end = log.find(u';', at);
  if (at == Text::npos || end == Text::npos) return 0;
  return static_cast<DWORD>(std::stoul(test::utf8(log.substr(at + 4, end - at - 4))));
}

// A process handle becomes signalled when the process ends, so a wait of zero length that times
// out means it still runs. Opening alone would not prove that, since an ended process can be
// opened while someone else holds a handle to it.
bool processRuns(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!process) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

TEST_F(Win32MainWindowTest, TheStripsCancelButtonEndsTheRunningJobAndItsTool) {
  launchHungJob(form);
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return hungToolId(logText()) != 0; }, 60s)) << test::utf8(logText());
  const DWORD tool = hungToolId(logText());
  // Without this check, the one at the end could pass for a tool that had died by itself.
  EXPECT_TRUE(processRuns(tool));
  const ui::win32::ActivityStatusBar* bar = kit.statusBar();
  ASSERT_TRUE(IsWindowVisible(bar->cancelButton()));

  // The click is handled before this returns, but the job ends on its own thread, so the window
  // thread pumps until no job is counted.
  SendMessageW(bar->cancelButton(), BM_CLICK, 0, 0);
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return form.jobs().runningJobs() == 0; }, 60s));

  EXPECT_EQ(bar->message(), u"编译已取消");
  EXPECT_FALSE(IsWindowVisible(bar->cancelButton()));
  EXPECT_NE(logText().find(u"已取消，child_writer已结束"), Text::npos) << test::utf8(logText());
  EXPECT_NE(logText().find(u"编译已取消"), Text::npos) << test::utf8(logText());
  // Checked without a further wait: once the job no longer counts as running, its tool must be
  // gone too.
  EXPECT_FALSE(processRuns(tool)) << "the tool was left running";
}

TEST_F(Win32MainWindowTest, TheEscapeKeyEndsTheRunningJob) {
  launchHungJob(form);
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return hungToolId(logText()) != 0; }, 60s)) << test::utf8(logText());
  const DWORD tool = hungToolId(logText());

  // The key on the focused control, through the kit's own loop step.
  SetFocus(control(u"编辑框EX_热更ip"));
  // The key is posted, then taken from the queue by hand and given to takeKey, because the kit
  // runs no loop of its own in this fixture.
  PostMessageW(control(u"编辑框EX_热更ip"), WM_KEYDOWN, VK_ESCAPE, 0);
  MSG message;
  // The range admits key-down messages only, so whatever else is queued stays there for the later
  // pumping.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  // True tells the loop that the key was used up and needs no further dispatch.
  EXPECT_TRUE(kit.takeKey(message));
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return form.jobs().runningJobs() == 0; }, 60s));

  EXPECT_EQ(kit.statusBar()->message(), u"编译已取消");
  EXPECT_FALSE(processRuns(tool)) << "the tool was left running";
}

TEST_F(Win32MainWindowTest, ClosingTheWindowWhileAJobAppendsNeverHangs) {
  auto job = std::async(std::launch::async, [&] {
    for (int i = 0; i < 200 && !kit.isClosed(); ++i) form.log().append(u"chunk\r\n");
    for (int i = 0; i < 200; ++i) form.log().append(u"after close\r\n");
  });
  // Waits for the first chunk, so that the window is closed after appending has begun.
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return logText().find(u"chunk") != Text::npos; }));
  // From here on this thread pumps no more messages. An append that waited for the window thread
  // would never return, and the bounded wait below would report it.
  SendMessageW(kit.window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(job.wait_for(30s), std::future_status::ready);
}

}  // namespace
}  // namespace pendrok
