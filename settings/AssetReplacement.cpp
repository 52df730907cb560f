// Replacing the launcher icon (at every density), the loading background and
// the login video by the files the operator picked.
#include <initializer_list>

#include "settings/FileAccess.h"
#include "settings/SettingChanges.h"

namespace pendrok {

namespace {

// Copies the source to every target, creating missing directories. Without a
// project there is nothing to copy into (the targets would land at the root
// of the file system).
ChangeOutcome copyToProject(const ProjectLayout& project, const Text& source,
                            std::initializer_list<ProjectFile> targets) {
  if (project.empty() || source.empty()) return {ChangeStatus::MissingFile};
  bool copied = true;
  for (ProjectFile target : targets) {
    copied = copyFileCreatingDirectories(source, project.file(target)) && copied;
  }
  if (copied) return kChanged;
  return {fileExists(source) ? ChangeStatus::WriteFailed : ChangeStatus::MissingFile};
}

}  // namespace

ChangeOutcome replaceIcon(const ProjectLayout& project, const Text& picture) {
  return copyToProject(project, picture,
                       {ProjectFile::IconHdpi, ProjectFile::IconLdpi, ProjectFile::IconMdpi, ProjectFile::IconXhdpi,
                        ProjectFile::IconXxhdpi, ProjectFile::IconXxxhdpi});
}

ChangeOutcome replaceBackground(const ProjectLayout& project, const Text& picture) {
  return copyToProject(project, picture, {ProjectFile::LoadingBackground});
}

ChangeOutcome replaceLoginVideo(const ProjectLayout& project, const Text& video) {
  return copyToProject(project, video, {ProjectFile::LoginVideo});
}

}  // namespace pendrok
