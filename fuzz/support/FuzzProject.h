// A scratch project for the targets that run the settings reader and the
// setting changes: the project files are laid out raw, and the core's
// functions run on the project as any front end runs them.
#pragma once

#include <filesystem>
#include <optional>

#include "workspace/ProjectLayout.h"

namespace pendrok::fuzz {

class FuzzProject {
 public:
  // The process's one project, in the scratch directory.
  static FuzzProject& instance();

  const ProjectLayout& layout() const { return layout_; }

  // A project file's path as the core builds it, and on disk.
  Text path(ProjectFile file) const;
  std::filesystem::path diskPath(ProjectFile file) const;
  // Raw access to a project file; nullopt is a missing file.
  std::optional<Bytes> file(ProjectFile file) const;
  void setFile(ProjectFile file, const std::optional<Bytes>& bytes);

 private:
  FuzzProject();

  ProjectLayout layout_;
};

}  // namespace pendrok::fuzz
