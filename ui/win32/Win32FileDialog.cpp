#include "ui/win32/Win32FileDialog.h"

#include <shlobj.h>

#include "platform/win32/WideText.h"

#include "ui/win32/OpenFileRequest.h"
#include "ui/win32/Win32UiKit.h"

namespace pendrok::ui {

Text Win32FileDialog::pickFile(const Text& title, const Text& initialFile, const std::vector<FileFilter>& filters,
                               const Text& initialDirectory, const Text& defaultExtension) {
  if (!kit_.onWindowThread()) return {};
  win32::OpenFileRequest request(kit_.window(), title, initialFile, filters, initialDirectory, defaultExtension);
  if (!GetOpenFileNameW(&request.dialog())) return {};
  return request.chosenPath();
}

std::vector<Text> Win32FileDialog::pickFiles(const Text& title, const std::vector<FileFilter>& filters) {
  if (!kit_.onWindowThread()) return {};
  win32::OpenFileRequest request(kit_.window(), title, {}, filters, {}, {});
  request.allowSeveralFiles();
  if (!GetOpenFileNameW(&request.dialog())) return {};
  return request.chosenPaths();
}

Text Win32FileDialog::pickFolder(const Text& title) {
  if (!kit_.onWindowThread()) return {};
  const std::wstring shownTitle(title.begin(), title.end());
  BROWSEINFOW browse{};
  browse.hwndOwner = kit_.window();
  browse.lpszTitle = shownTitle.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  if (!chosen) return {};
  std::wstring path(32768, L'\0');
  const bool named = SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
  CoTaskMemFree(chosen);
  return named ? platform::win32::fromWide(path.c_str()) : Text();
}

}  // namespace pendrok::ui
