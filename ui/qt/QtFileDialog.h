// The open-file dialog on Qt: only an existing file can be chosen. Shown over
// the kit's main window; call it on the GUI thread.
#pragma once

#include <QFileDialog>

#include "ui/UiKit.h"

namespace pendrok::ui {

class QtUiKit;

class QtFileDialog : public FileDialog {
 public:
  explicit QtFileDialog(QtUiKit& kit) : kit_(kit) {}

  // Empty text when the operator cancels, or when called off the GUI thread
  // (a dialog can only live there).
  Text pickFile(const Text& title, const Text& initialFile, const std::vector<FileFilter>& filters,
                const Text& initialDirectory, const Text& defaultExtension) override;
  std::vector<Text> pickFiles(const Text& title, const std::vector<FileFilter>& filters) override;
  Text pickFolder(const Text& title) override;

 private:
  QtUiKit& kit_;
};

// The filter as Qt lists it: "display (patterns)", patterns separated by blanks;
// a display that already ends in its pattern in parentheses is kept as it is.
QString qtNameFilter(const FileFilter& filter);

// Sets up an open dialog for one existing file; an empty title, directory or
// extension leaves Qt's default.
void configureOpenDialog(QFileDialog& dialog, const Text& title, const Text& initialFile,
                         const std::vector<FileFilter>& filters, const Text& initialDirectory,
                         const Text& defaultExtension);

}  // namespace pendrok::ui
