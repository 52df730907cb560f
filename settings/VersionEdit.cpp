// The client-version change: the whole content of assets/version.dat.
#include "settings/FileAccess.h"
#include "settings/SettingChanges.h"

namespace pendrok {

ChangeOutcome changeVersion(const ProjectLayout& project, const Text& version) {
  if (version.empty()) return kNothingToChange;
  const Text path = project.file(ProjectFile::VersionDat);
  // The file is replaced, never created: a missing one means no unpacked client.
  if (!fileExists(path)) return missingFile(path);
  return writeAnsiTextFile(path, version) ? kChanged : writeFailed(path);
}

}  // namespace pendrok
