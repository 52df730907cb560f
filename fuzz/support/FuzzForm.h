// The window's form without a screen, on a scratch project directory, for the
// targets that run the settings reader and the setting changes: the project
// files are laid out raw, the form is driven as the operator drives it.
#pragma once

#include <filesystem>
#include <optional>

#include "app/MainForm.h"
#include "app/cli/QueuedFileDialog.h"
#include "ui/memory/MemoryUiKit.h"
#include "workspace/Workspace.h"

namespace pendrok::fuzz {

class FuzzForm {
 public:
  // The process's one form, made on first use with its project chosen.
  static FuzzForm& instance();

  MainForm& form() { return form_; }
  ui::MemoryUiKit& kit() { return kit_; }

  // A project file's path as the form builds it, and on disk.
  Text path(ProjectFile file) const;
  std::filesystem::path diskPath(ProjectFile file) const;
  // Raw access to a project file; nullopt is a missing file.
  std::optional<Bytes> file(ProjectFile file) const;
  void setFile(ProjectFile file, const std::optional<Bytes>& bytes);

  // Empties the log, so that each input sees only its own lines.
  void clearLog();
  Text log() const;

 private:
  FuzzForm();

  ui::MemoryUiKit kit_;
  cli::QueuedFileDialog dialog_;
  MainForm form_;
};

}  // namespace pendrok::fuzz
