// Whole-file reads and writes, existence tests and copies for the files of an
// unpacked client. Stateless; safe to call from any thread (the settings
// reader calls it on a job thread, the edits on the window thread).
#include "settings/FileAccess.h"

#include "platform/CodePages.h"
#include "platform/Files.h"

namespace pendrok {

namespace {

using platform::FsStatus;
using platform::kPathSeparator;

// Drops one trailing separator, unless it follows a drive's colon or is the
// whole path.
Text withoutTrailingSeparator(const Text& path) {
  const std::size_t size = path.size();
  if (size >= 2 && path[size - 1] == kPathSeparator && path[size - 2] != u':') {
    return path.substr(0, size - 1);
  }
  return path;
}

// One copy attempt. A destination that names the source itself is not copied
// (copying a file onto itself through a second name would otherwise read a
// file while replacing it); it counts as done when the file exists.
FsStatus copyOnce(const Text& source, const Text& destination) {
  if (source.empty() || destination.empty()) return FsStatus::Failed;
  if (platform::samePath(source, destination)) {
    return platform::pathExists(source) ? FsStatus::Ok : FsStatus::Failed;
  }
  return platform::copyFileReplacing(source, destination);
}

}  // namespace

Bytes readFileBytes(const Text& path) {
  if (path.empty()) return {};
  return platform::readWholeFile(path).value_or(Bytes());
}

bool writeFileBytes(const Text& path, BytesView bytes) {
  return !path.empty() && platform::writeWholeFileAtomically(path, bytes);
}

Text readTextFile(const Text& path) { return platform::decodeUtf8(readFileBytes(path)); }

bool writeTextFile(const Text& path, TextView text) {
  return writeFileBytes(path, platform::encodeUtf8(text));
}

Text readAnsiTextFile(const Text& path) { return platform::decodeAnsi(readFileBytes(path)); }

bool writeAnsiTextFile(const Text& path, TextView text) {
  return writeFileBytes(path, platform::encodeAnsi(text));
}

bool fileExists(const Text& path) {
  return !path.empty() && platform::pathExists(withoutTrailingSeparator(path));
}

bool copyFileCreatingDirectories(const Text& source, const Text& destination) {
  const FsStatus first = copyOnce(source, destination);
  if (first == FsStatus::Ok) return true;
  if (first != FsStatus::PathNotFound) return false;
  const auto lastSeparator = destination.rfind(kPathSeparator);
  const Text directory =
      lastSeparator == Text::npos ? Text() : destination.substr(0, lastSeparator + 1);
  return createDirectoryChain(directory) && copyOnce(source, destination) == FsStatus::Ok;
}

bool createDirectoryChain(const Text& directory) {
  if (directory.empty()) return false;
  const Text path = withoutTrailingSeparator(directory);
  if (platform::isBareRoot(path)) return true;
  switch (platform::createDirectory(path)) {
    case FsStatus::Ok:
    case FsStatus::AlreadyExists:
      return true;
    case FsStatus::PathNotFound: {
      const auto lastSeparator = path.rfind(kPathSeparator);
      if (lastSeparator == Text::npos || !createDirectoryChain(path.substr(0, lastSeparator))) {
        return false;
      }
      const FsStatus retried = platform::createDirectory(path);
      return retried == FsStatus::Ok || retried == FsStatus::AlreadyExists;
    }
    case FsStatus::Failed:
      break;
  }
  return false;
}

bool deleteFile(const Text& path) { return platform::removeFile(path); }

}  // namespace pendrok
