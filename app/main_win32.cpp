// Pendrok's entry point on Windows: the Win32 window, built from the design
// that the executable carries as RCDATA 500.
//
// The main thread is the window thread for the whole run: it initialises COM
// (a single-threaded apartment), adds the program directory to the search
// path, brings up the UI kit, builds and runs the window, and returns when the
// operator has closed it (exit status 0). Failures are told in message boxes
// without an owner, since there is no window to own them.
#include <windows.h>

#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "app/MainForm.h"
#include "workspace/ProgramSearchPath.h"
#include "platform/CodePages.h"
#include "platform/win32/WideText.h"
#include "ui/win32/DesignResource.h"
#include "ui/win32/Win32FileDialog.h"
#include "ui/win32/Win32UiKit.h"

namespace {

using namespace pendrok;

constexpr int kFailureStatus = -1;

void showStartupFailure(const Text& caption, const Text& message, UINT icon) {
  MessageBoxW(nullptr, platform::win32::wide(message), platform::win32::wide(caption), MB_OK | icon);
}

// Ends the process at once: a job still running uses the form and the kit, so
// neither may be destroyed under it. A tool the job started runs on by itself.
// How long a closed window waits for its cancelled job.
constexpr std::chrono::seconds kJobEndWait{5};

[[noreturn]] void endWhileJobsRun(int status, bool comInitialised) {
  if (comInitialised) CoUninitialize();
  std::fflush(nullptr);
  std::_Exit(status);
}

int runWindow(bool comInitialised) {
  // Should this fail, the tools are looked for in the search path as it was;
  // the tools check at start names any that are then missing.
  appendProgramDirectoryToSearchPath();

  ui::Win32UiKit kit;
  if (!kit.ready()) {
    showStartupFailure(u"警告", u"当前系统版本过低,界面库加载失败,若为xp系统请使用xp版界面库", MB_ICONWARNING);
    return kFailureStatus;
  }
  ui::Win32FileDialog dialog(kit);
  FormServices services = FormServices::system();
  services.checkToolsAtStart = true;
  MainForm form(kit, dialog, std::move(services));
  form.setActivityIndicator(&kit);

  ui::Bin design = ui::UiKit::CreateBinEx(ui::win32::designResource());
  // A design that cannot be built ends the program without a message.
  const int status = form.run(design) ? EXIT_SUCCESS : kFailureStatus;
  ui::UiKit::DeleteBinEx(design);

  // A job still running is cancelled: its tools end with their job object.
  // Should it still run after a while, it uses the form: end the process
  // rather than destroy the form under it.
  form.onCancelRequested();
  if (!form.jobs().waitUntilIdleFor(kJobEndWait)) endWhileJobsRun(status, comInitialised);
  return status;
}

int runGuarded(bool comInitialised) {
  try {
    return runWindow(comInitialised);
  } catch (const std::bad_alloc&) {
    return kFailureStatus;  // no memory for a message either
  } catch (const std::system_error& error) {
    showStartupFailure(u"运行时异常",
                       u"俘获到异常,代码值为: " + decimalText(error.code().value()) + u", 描述为: " +
                           platform::decodeAnsi(error.what()),
                       MB_ICONERROR);
  } catch (...) {
    showStartupFailure(u"运行时异常", u"程序在运行时抛出了未被管理的异常", MB_ICONERROR);
  }
  return kFailureStatus;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const bool comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  const int status = runGuarded(comInitialised);
  if (comInitialised) CoUninitialize();
  return status;
}
