/*
 * Keeps one project in the scratch directory, taking file paths from its layout and turning them
 * into disk paths for raw reads and writes.
 */
#include "fuzz/support/FuzzProject.h"

#include "fuzz/support/ScratchDirectory.h"
#include "platform/CodePages.h"

namespace pendrok::fuzz {

FuzzProject& FuzzProject::instance() {
  static FuzzProject project;
  return project;
}

// Asking for the scratch directory here completes it first, so it outlives the project at exit.
FuzzProject::FuzzProject() : layout_(ProjectLayout::forPackage(ScratchDirectory::instance().file("project.apk"))) {}

Text FuzzProject::path(ProjectFile file) const { return layout_.file(file); }

std::filesystem::path FuzzProject::diskPath(ProjectFile file) const {
  return std::filesystem::path(platform::encodeUtf8(path(file)));
}

std::optional<Bytes> FuzzProject::file(ProjectFile file) const { return readRawFile(diskPath(file)); }

void FuzzProject::setFile(ProjectFile file, const std::optional<Bytes>& bytes) {
  writeRawFile(diskPath(file), bytes);
}

}  // namespace pendrok::fuzz
