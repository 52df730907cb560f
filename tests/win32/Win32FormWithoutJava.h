// The window's form on the Win32 kit, under Wine (which has no Java
// runtime), with the program directory and the chosen package in a folder
// of their own: what the tests of the roads that need no Java share.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "app/MainForm.h"
#include "tests/app/RecordingFileDialog.h"
#include "tests/support/TestSupport.h"
#include "tests/win32/WindowTestSupport.h"
#include "ui/win32/Win32UiKit.h"

namespace pendrok::test {

class Win32FormWithoutJava : public ::testing::Test {
 protected:
  // Copies `client` to `chosen` (which must hold the client's file name) and
  // shows the window.
  void start(const std::filesystem::path& client) {
    std::filesystem::create_directories(programDirectory);
    std::filesystem::create_directories(chosen.parent_path());
    std::filesystem::copy_file(client, chosen);
    form.setActivityIndicator(&kit);
    std::string error;
    ASSERT_TRUE(form.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &error)) << error;
  }

  HWND control(TextView name) { return kit.control(form.controlByName(name)); }
  void click(TextView name) { SendMessageW(control(name), BM_CLICK, 0, 0); }
  void type(TextView name, const Text& text) {
    SetWindowTextW(control(name), reinterpret_cast<const wchar_t*>(text.c_str()));
  }
  Text logText() { return kit.GetAttribute_EditBoxEx(form.编辑框EX_信息显示); }
  bool jobsEnded() {
    using namespace std::chrono_literals;
    return pumpMessagesUntil([&] { return form.jobs().runningJobs() == 0; }, 120s);
  }

  explicit Win32FormWithoutJava(std::filesystem::path chosenName) : chosen(work.path() / u"游戏" / chosenName) {}

  GdiplusForTests gdiplus;
  TempDir work;
  const std::filesystem::path programDirectory = work.path() / "program";
  const std::filesystem::path chosen;
  const std::filesystem::path project = work.path() / u"游戏" / "client";
  std::vector<Text> opened;
  ui::Win32UiKit kit{ui::Win32UiKit::Options{.runModalLoop = false}};
  RecordingFileDialog dialog;
  MainForm form{kit, dialog,
                FormServices{[this] { return textPath(programDirectory) + u"\\"; },
                             [this](const Text& path) { opened.push_back(path); }, u"password"}};
};

}  // namespace pendrok::test
