#include "ui/win32/Win32FileDialog.h"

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

}  // namespace pendrok::ui
