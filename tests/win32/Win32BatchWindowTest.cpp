// The window's 批量 on the Win32 kit, under Wine: the sample client with three
// change files (one broken) gives two packages that verify, a row that names
// the step the broken one failed at, nothing half-written, and a log that
// tells what the rows show; a cancel in the middle, through the status bar's
// 取消 or the Escape key, ends every running variant's tools with their
// children, leaves no partial package, and every row says cancelled.
//
// Wine has no Java runtime: java is a stand-in (standin_java.cpp) that
// "unpacks" the client by copying its apktool project, and hangs on a build
// when the cancel test asks it to. The variants that the batch makes without
// apktool (assets only, the package edited in place) run the real core. The
// keystore was made by the build machine's keytool.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/MainForm.h"
#include "platform/Environment.h"
#include "tests/app/RecordingFileDialog.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"
#include "tests/win32/WindowTestSupport.h"
#include "ui/win32/Win32UiKit.h"
#include "signing/PackageVerifier.h"

namespace pendrok {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool processRuns(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!process) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// Whether the process ends within five seconds: a killed process goes a
// moment after its job is ended, later on a busy machine.
bool processEnds(DWORD id) {
  const auto giveUp = std::chrono::steady_clock::now() + 5s;
  while (processRuns(id)) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    Sleep(20);
  }
  return true;
}

Text windowsPath(const char* path) { return test::textPath(fs::absolute(fs::path(path))); }

class Win32BatchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program directory holds apktool.jar, which only the stand-in java opens.
    test::writeRaw(programDirectory / "apktool.jar", "stand-in");
    fs::copy_file(fs::absolute(PENDROK_SAMPLE_CLIENT_APK), apk);
    form.setActivityIndicator(&kit);
    std::string error;
    ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) << error;
  }

  FormServices services() {
    FormServices services{[this] { return test::textPath(programDirectory) + u"\\"; },
                          [this](const Text& path) { opened.push_back(path); }, u"password"};
    services.keystoreFile = windowsPath(PENDROK_BATCH_KEYSTORE);
    return services;
  }

  HWND control(TextView name) { return kit.control(form.controlByName(name)); }
  void click(TextView name) { SendMessageW(control(name), BM_CLICK, 0, 0); }
  Text logText() { return kit.GetAttribute_EditBoxEx(form.编辑框EX_信息显示); }

  // The batch's rows as the list shows them: name, state, seconds, package or log.
  std::vector<std::vector<std::string>> rows() {
    std::vector<std::vector<std::string>> shown;
    for (const std::vector<Text>& row : test::listRows(control(u"列表EX_批量"))) {
      std::vector<std::string>& cells = shown.emplace_back();
      for (const Text& cell : row) cells.push_back(test::utf8(cell));
    }
    return shown;
  }

  // The operator's road to 开始批量: the client, the change files, the
  // output folder and the number at once, each through its control.
  void startBatch(std::vector<Text> changeFiles, const Text& variantsAtOnce) {
    dialog.answer(test::textPath(apk));
    click(u"按钮EX_apk选择");
    // The choice reads the package's settings on a job's thread first.
    ASSERT_TRUE(test::pumpMessagesUntil([&] { return form.jobs().runningJobs() == 0; }, 60s));
    dialog.answerFiles(std::move(changeFiles));
    click(u"按钮EX_批量变体文件");
    dialog.answerFolder(test::textPath(output));
    click(u"按钮EX_批量输出选择");
    SetWindowTextW(control(u"编辑框EX_批量同时"), reinterpret_cast<const wchar_t*>(variantsAtOnce.c_str()));
    click(u"按钮EX_批量开始");
  }

  test::GdiplusForTests gdiplus;
  test::TempDir work;
  const fs::path programDirectory = work.path() / "program";
  const fs::path apk = work.path() / u"游戏" / "client.apk";
  const fs::path changes = work.path() / u"变体";
  const fs::path output = work.path() / u"出包";
  const bool madeDirectories = fs::create_directories(programDirectory) && fs::create_directories(apk.parent_path()) &&
                               fs::create_directories(changes);
  test::ScopedVariable searchPath{u"PATH", windowsPath(PENDROK_STANDIN_JAVA_DIR) + u";" +
                                               platform::environmentVariable(u"PATH").value_or(Text())};
  test::ScopedVariable project{u"PENDROK_STANDIN_PROJECT", windowsPath(PENDROK_SAMPLE_PROJECT)};
  std::vector<Text> opened;
  ui::Win32UiKit kit{ui::Win32UiKit::Options{.runModalLoop = false}};
  test::RecordingFileDialog dialog;
  MainForm form{kit, dialog, services()};
};

TEST_F(Win32BatchWindowTest, ThreeChangeFilesOneBrokenGiveTwoVerifiedPackagesAndARowThatNamesTheFailedStep) {
  ASSERT_TRUE(madeDirectories);
  // One change of assets only, one of the name and package (the package
  // edited in place), one whose icon is missing.
  test::writeRaw(changes / "north.ini", "[rebrand]\nhotUpdateIp = 10.1.0.1\nport = 9001\nversion = 2.0.1\n");
  test::writeRaw(changes / "south.ini", "[rebrand]\nappName = 南区\npackageName = com.example.south\n");
  test::writeRaw(changes / "broken.ini",
                 "[rebrand]\nappName = 坏图标\npackageName = com.example.broken\nicon = no picture.png\n");
  startBatch({test::textPath(changes / "north.ini"), test::textPath(changes / "south.ini"),
              test::textPath(changes / "broken.ini")},
             u"2");
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return form.jobs().runningJobs() == 0; }, 170s)) << test::utf8(logText());
  const std::string log = test::utf8(logText());

  // The rows are in the variants' names' order.
  const std::vector<std::vector<std::string>> shown = rows();
  ASSERT_EQ(shown.size(), 3u) << log;
  const fs::path logs = output / "logs";
  EXPECT_EQ(shown[0][0], "broken");
  EXPECT_EQ(shown[0][1], "失败（修改）") << log;
  EXPECT_EQ(shown[0][3], test::utf8(test::textPath(logs / "broken.log")));
  for (std::size_t i : {1u, 2u}) {
    const std::string name = i == 1 ? "north" : "south";
    const fs::path package = output / (name + ".apk");
    EXPECT_EQ(shown[i][0], name);
    EXPECT_EQ(shown[i][1], "完成") << log;
    EXPECT_FALSE(shown[i][2].empty());
    EXPECT_EQ(shown[i][3], test::utf8(test::textPath(package)));
    const Text packagePath = test::textPath(package);
    const PackageVerification verified = verifySignedPackage(packagePath, packageMinSdk(packagePath), {});
    EXPECT_TRUE(verified.ok) << name << ": " << test::utf8(verified.failure);
  }
  {
    SCOPED_TRACE("a path is never cut short: its column grows and the list scrolls");
    HWND list = control(u"列表EX_批量");
    const Text longest = test::textPath(logs / "broken.log");
    const auto needed =
        static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(longest.c_str())));
    EXPECT_GE(static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 3, 0)), needed);
  }
  EXPECT_TRUE(test::saveScreenshot(kit.window(), test::screenshotDirectory() / "win32-window-batch-finished.png"));

  {
    SCOPED_TRACE("nothing half-written");
    EXPECT_EQ(test::packagesIn(output), (std::set<std::string>{"north.apk", "south.apk"}));
    EXPECT_EQ(test::filesEndingIn(output, ".part"), std::vector<std::string>{});
    EXPECT_EQ(test::filesEndingIn(output, ".aligned"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(output / "work" / "client")) << "the unpacked client goes";
    EXPECT_TRUE(fs::is_directory(output / "work" / "variants" / "broken")) << "the failed variant's tree stays";
  }

  {
    SCOPED_TRACE("the log panel tells what the rows show");
    auto said = [&](const Text& line) { return log.find(test::utf8(line)) != std::string::npos; };
    EXPECT_TRUE(said(u"批量：3 个变体，输出到 " + test::textPath(output))) << log;
    EXPECT_TRUE(said(u"变体 north 完成：" + test::textPath(output / "north.apk"))) << log;
    EXPECT_TRUE(said(u"变体 south 完成：" + test::textPath(output / "south.apk"))) << log;
    EXPECT_TRUE(said(u"变体 broken 失败（修改），日志：" + test::textPath(logs / "broken.log"))) << log;
    EXPECT_TRUE(said(u"批量结束：成功 2 个，共 3 个")) << log;
    EXPECT_NE(test::readRaw(logs / "broken.log").find("修改图标失败"), std::string::npos);
    EXPECT_TRUE(kit.statusBar()->message().starts_with(u"批量失败")) << test::utf8(kit.statusBar()->message());
  }

  {
    SCOPED_TRACE("a double-click opens the package's folder, or the log");
    HWND list = control(u"列表EX_批量");
    for (int row : {1, 0}) {
      ListView_SetItemState(list, row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
      NMITEMACTIVATE activated{};
      activated.hdr.hwndFrom = list;
      activated.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list));
      activated.hdr.code = LVN_ITEMACTIVATE;
      activated.iItem = row;
      SendMessageW(GetParent(list), WM_NOTIFY, activated.hdr.idFrom, reinterpret_cast<LPARAM>(&activated));
    }
    EXPECT_EQ(opened, (std::vector<Text>{test::textPath(output), test::textPath(logs / "broken.log")}));
  }
  EXPECT_TRUE(IsWindowEnabled(control(u"按钮EX_批量开始")));
}

// ---- a cancel in the middle ---------------------------------------------------

enum class CancelWay { StatusBarButton, EscapeKey };

class Win32BatchCancelTest : public Win32BatchWindowTest, public ::testing::WithParamInterface<CancelWay> {
 protected:
  // The ids of the hung builds and of their children, as the stand-in wrote them.
  std::vector<DWORD> hungProcesses() const {
    std::vector<DWORD> ids;
    for (const fs::directory_entry& entry : fs::directory_iterator(hung)) {
      if (entry.path().extension() == ".new") continue;
      std::ifstream in(entry.path());
      for (DWORD id = 0; in >> id;) ids.push_back(id);
    }
    return ids;
  }

  const fs::path hung = work.path() / "hung";
  const bool madeHung = fs::create_directories(hung);
  test::ScopedVariable hangOnBuild{u"PENDROK_STANDIN_HUNG", test::textPath(hung)};
};

TEST_P(Win32BatchCancelTest, ReachesEveryRunningVariantAndLeavesNoToolAndNoPartialPackage) {
  ASSERT_TRUE(madeDirectories && madeHung);
  // A change of the code: apktool's road, whose build hangs.
  std::vector<Text> files;
  for (const char* name : {"east", "north", "west"}) {
    test::writeRaw(changes / (std::string(name) + ".ini"), "[rebrand]\nsdkDomain = sdk.example.cn\n");
    files.push_back(test::textPath(changes / (std::string(name) + ".ini")));
  }
  startBatch(files, u"2");

  // Two variants build at once, the third waits.
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return hungProcesses().size() == 4; }, 150s)) << test::utf8(logText());
  const std::vector<DWORD> processes = hungProcesses();
  std::vector<std::vector<std::string>> shown = rows();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0][1], "正在编译");
  EXPECT_EQ(shown[1][1], "正在编译");
  EXPECT_EQ(shown[2][1], "等待");
  EXPECT_FALSE(IsWindowEnabled(control(u"按钮EX_批量开始")));
  if (GetParam() == CancelWay::StatusBarButton) {
    EXPECT_TRUE(test::saveScreenshot(kit.window(), test::screenshotDirectory() / "win32-window-batch-running.png"));
    SendMessageW(kit.statusBar()->cancelButton(), BM_CLICK, 0, 0);
  } else {
    SetFocus(control(u"列表EX_批量"));
    PostMessageW(control(u"列表EX_批量"), WM_KEYDOWN, VK_ESCAPE, 0);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_TRUE(kit.takeKey(message));
  }
  ASSERT_TRUE(test::pumpMessagesUntil([&] { return form.jobs().runningJobs() == 0; }, 60s));

  for (DWORD id : processes) EXPECT_TRUE(processEnds(id)) << "process " << id << " was left running";
  shown = rows();
  EXPECT_EQ(shown[0][1], "已取消（编译）");
  EXPECT_EQ(shown[1][1], "已取消（编译）");
  EXPECT_EQ(shown[2][1], "已取消");
  EXPECT_EQ(test::filesEndingIn(output, ".part"), std::vector<std::string>{});
  EXPECT_EQ(test::packagesIn(output), std::set<std::string>{});
  EXPECT_EQ(kit.statusBar()->message(), u"批量已取消");
  EXPECT_NE(logText().find(u"批量已取消"), Text::npos) << test::utf8(logText());
  EXPECT_TRUE(IsWindowEnabled(control(u"按钮EX_批量开始")));
  if (GetParam() == CancelWay::StatusBarButton) {
    EXPECT_TRUE(test::saveScreenshot(kit.window(), test::screenshotDirectory() / "win32-window-batch-cancelled.png"));
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, Win32BatchCancelTest,
                         ::testing::Values(CancelWay::StatusBarButton, CancelWay::EscapeKey),
                         [](const ::testing::TestParamInfo<CancelWay>& info) {
                           return info.param == CancelWay::StatusBarButton ? "StatusBarButton" : "EscapeKey";
                         });

}  // namespace
}  // namespace pendrok
