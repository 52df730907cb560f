// The question that the open-file common dialog (GetOpenFileNameW) is asked:
// the title, the filters, the default extension, the first directory and file
// name, and the rule that only an existing file in an existing directory can
// be chosen. The object owns every text the dialog reads and the buffer it
// writes the chosen path into, so it is neither copied nor moved.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <string>
#include <vector>

#include "ui/UiKit.h"

namespace pendrok::ui::win32 {

class OpenFileRequest {
 public:
  static constexpr DWORD kFlags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

  // Empty title, directory or extension leave the dialog's own default.
  OpenFileRequest(HWND owner, const Text& title, const Text& initialFile, const std::vector<FileFilter>& filters,
                  const Text& initialDirectory, const Text& defaultExtension);
  OpenFileRequest(const OpenFileRequest&) = delete;
  OpenFileRequest& operator=(const OpenFileRequest&) = delete;

  // The structure for GetOpenFileNameW.
  OPENFILENAMEW& dialog() { return dialog_; }
  const OPENFILENAMEW& dialog() const { return dialog_; }
  // The path the dialog wrote, once it has been confirmed.
  Text chosenPath() const;

  // Lets the operator choose several files at once (OFN_ALLOWMULTISELECT).
  void allowSeveralFiles() { dialog_.Flags |= OFN_ALLOWMULTISELECT; }
  // The paths chosen with allowSeveralFiles: the dialog writes the folder and
  // then each file's name, or the one file's whole path, each ended by a zero.
  std::vector<Text> chosenPaths() const;

 private:
  std::wstring title_;
  std::wstring filter_;  // "display\0pattern\0" per filter, then one more "\0"
  std::wstring initialDirectory_;
  std::wstring defaultExtension_;
  std::vector<wchar_t> path_;
  OPENFILENAMEW dialog_{};
};

}  // namespace pendrok::ui::win32
