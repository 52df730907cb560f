// The shell's "open" action on Windows.
//
// ShellExecuteW may hand the work to shell extensions, which need COM on the
// calling thread; the jobs call this from threads of their own, so COM is set
// up here for the call (as a single-threaded apartment) unless the thread has
// it already in another mode.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "platform/Shell.h"
#include "platform/win32/WideText.h"

namespace pendrok::platform {

void shellOpen(const Text& path) {
  if (path.empty() || !win32::passesWhole(path)) return;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ShellExecuteW(nullptr, L"open", win32::wide(path), nullptr, nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace pendrok::platform
