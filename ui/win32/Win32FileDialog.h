// The open-file dialog on Win32: the common dialog, modal over the kit's main
// window; only an existing file in an existing directory can be chosen. Call
// it on the window thread.
#pragma once

#include "ui/UiKit.h"

namespace pendrok::ui {

class Win32UiKit;

class Win32FileDialog : public FileDialog {
 public:
  explicit Win32FileDialog(Win32UiKit& kit) : kit_(kit) {}

  // Empty text when the operator cancels, or when called off the window
  // thread (the dialog can only live there).
  Text pickFile(const Text& title, const Text& initialFile, const std::vector<FileFilter>& filters,
                const Text& initialDirectory, const Text& defaultExtension) override;
  std::vector<Text> pickFiles(const Text& title, const std::vector<FileFilter>& filters) override;
  // The shell's folder browser.
  Text pickFolder(const Text& title) override;

 private:
  Win32UiKit& kit_;
};

}  // namespace pendrok::ui
