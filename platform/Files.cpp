// The parts of file access that are the same on every system, built on the
// native calls.
#include "platform/Files.h"

#include "platform/PathText.h"

namespace pendrok::platform {

bool isFile(const Text& path) { return pathExists(path) && !isDirectory(path); }

bool createDirectoryChain(const Text& directory) {
  if (directory.empty()) return false;
  const Text path = withoutTrailingSeparator(directory);
  if (isBareRoot(path)) return true;
  switch (createDirectory(path)) {
    case FsStatus::Ok:
    case FsStatus::AlreadyExists:
      return true;
    case FsStatus::PathNotFound: {
      const auto lastSeparator = path.rfind(kPathSeparator);
      if (lastSeparator == Text::npos || !createDirectoryChain(path.substr(0, lastSeparator))) {
        return false;
      }
      const FsStatus retried = createDirectory(path);
      return retried == FsStatus::Ok || retried == FsStatus::AlreadyExists;
    }
    case FsStatus::Failed:
      break;
  }
  return false;
}

}  // namespace pendrok::platform
