// The open-file dialog on Win32: the question put to the common dialog, and
// the dialog itself answered by an operator on another thread.
#include "ui/win32/Win32FileDialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <dlgs.h>

#include <future>

#include "tests/support/TestSupport.h"
#include "tests/win32/WindowTestSupport.h"
#include "ui/win32/OpenFileRequest.h"
#include "ui/win32/Win32UiKit.h"

namespace pendrok::ui {
namespace {

using namespace std::chrono_literals;
using win32::OpenFileRequest;

// Copies unit by unit: char16_t and wchar_t are both 16 bits wide on Windows, so surrogate pairs
// survive unchanged.
std::wstring wideOf(const Text& text) { return std::wstring(text.begin(), text.end()); }

TEST(OpenFileRequest, AsksForOneExistingFileWithTheTitleFilterAndExtension) {
  HWND owner = reinterpret_cast<HWND>(0x1234);
  OpenFileRequest request(owner, u"选择apk", u"", {{u"apk文件(*.apk)", u"*.apk"}}, u"C:\\游戏", u"apk");
  const OPENFILENAMEW& dialog = request.dialog();
  EXPECT_EQ(dialog.lStructSize, sizeof(OPENFILENAMEW));
  // The literal pins the flags as a number and the next check names them: 0x80000 + 0x1000 + 0x800
  // + 0x4 = 0x81804.
  EXPECT_EQ(dialog.Flags, 0x81804u);
  EXPECT_EQ(dialog.Flags, static_cast<DWORD>(OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY));
  EXPECT_EQ(dialog.hwndOwner, owner);
  EXPECT_EQ(std::wstring(dialog.lpstrTitle), L"选择apk");
  // The filter text holds NULs between its parts, so both sides are built with an explicit length.
  EXPECT_EQ(std::wstring(dialog.lpstrFilter, 21), std::wstring(L"apk文件(*.apk)\0*.apk\0\0", 21));
  // Filter indexes count from 1, so this selects the first pair.
  EXPECT_EQ(dialog.nFilterIndex, 1u);
  EXPECT_EQ(std::wstring(dialog.lpstrDefExt), L"apk");
  EXPECT_EQ(std::wstring(dialog.lpstrInitialDir), L"C:\\游戏");
  // The dialog takes its initial file name from this buffer, so a leading NUL means that none is
  // offered.
  EXPECT_EQ(dialog.lpstrFile[0], L'\0');
  EXPECT_GE(dialog.nMaxFile, 32768u);
}

TEST(OpenFileRequest, ListsEveryFilterInOrderAndLeavesEmptySettingsToTheDialog) {
  OpenFileRequest request(nullptr, u"", u"old.png", {{u"png(*.png)", u"*.png"}, {u"Pictures", u"*.png;*.jpg"}}, u"",
                          u"");
  const OPENFILENAMEW& dialog = request.dialog();
  const std::wstring filter = L"png(*.png)\0*.png\0Pictures\0*.png;*.jpg\0\0";
  EXPECT_EQ(std::wstring(dialog.lpstrFilter, filter.size()), filter);
  EXPECT_EQ(dialog.lpstrTitle, nullptr);
  EXPECT_EQ(dialog.lpstrInitialDir, nullptr);
  EXPECT_EQ(dialog.lpstrDefExt, nullptr);
  EXPECT_EQ(std::wstring(dialog.lpstrFile), L"old.png");
  // The dialog was never run, so the path is still the name the buffer was seeded with.
  EXPECT_EQ(request.chosenPath(), u"old.png");

  OpenFileRequest unfiltered(nullptr, u"t", u"", {}, u"", u"");
  EXPECT_EQ(unfiltered.dialog().lpstrFilter, nullptr);
}

// The operator at the dialog titled `title`, on another thread: types `path`
// and presses Open, or presses Cancel when `path` is empty. Gives the dialog's owner.
std::future<HWND> operatorAnswers(DWORD windowThread, const Text& title, const Text& path) {
  // The captures are copies because the task goes on after this function has returned, when the
  // caller's temporaries may be gone.
  return std::async(std::launch::async, [=] {
    HWND dialog = test::waitForThreadWindow(windowThread, [&](HWND w) {
      return test::isTopLevel(w) && IsWindowVisible(w) && test::textOf(w) == title;
    });
    // No such dialog turned up, so the null owner makes the caller's check fail.
    if (!dialog) return HWND{nullptr};
    // Read before the button is pressed, since the dialog may be destroyed straight after.
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (path.empty()) {
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return owner;
    }
    // The file name box: a combo box (cmb13) in the explorer dialog, else an edit box (edt1).
    const int fileNameBox = GetDlgItem(dialog, cmb13) ? cmb13 : edt1;
    // Setting the text is finished when this returns, so the path is in the box before the posted
    // IDOK is handled.
    SetDlgItemTextW(dialog, fileNameBox, wideOf(path).c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return owner;
  });
}

class Win32FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kit.LoadControlEx(UiKit::CreateBinEx(embeddedDesignData()), {})); }

  Win32UiKit kit{Win32UiKit::Options{.runModalLoop = false}};
  Win32FileDialog dialog{kit};
  std::vector<FileFilter> filters{{u"apk文件(*.apk)", u"*.apk"}};
  test::TempDir directory;
};

TEST_F(Win32FileDialogTest, GivesTheChosenFilesFullPathOverTheMainWindow) {
  const Text chosen = directory.file("客户端.apk");
  // The file has to exist, because the dialog is asked to accept existing files only.
  test::writeRaw(test::fsPath(chosen), "PK");
  // The operator starts first: pickFile holds this thread until the dialog is answered.
  auto answer = operatorAnswers(GetCurrentThreadId(), u"选择apk", chosen);
  EXPECT_EQ(dialog.pickFile(u"选择apk", u"", filters, directory.text(), u"apk"), chosen);
  EXPECT_EQ(answer.get(), kit.window());
}

TEST_F(Win32FileDialogTest, GivesEmptyTextWhenCancelledOrCalledOffTheWindowThread) {
  auto answer = operatorAnswers(GetCurrentThreadId(), u"选择视频", u"");
  EXPECT_EQ(dialog.pickFile(u"选择视频", u"", {{u"mp4(*.mp4)", u"*.mp4"}}, directory.text(), u""), u"");
  EXPECT_NE(answer.get(), nullptr);

  // No operator is started for this call, so a dialog opened by mistake would stay unanswered and
  // the wait below would fail.
  auto elsewhere = std::async(std::launch::async, [&] {
    return dialog.pickFile(u"选择apk", u"", filters, directory.text(), u"apk");
  });
  ASSERT_EQ(elsewhere.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(elsewhere.get(), u"");
}

}  // namespace
}  // namespace pendrok::ui
