// Whole-file reads and writes, existence tests and copies for the files of an
// unpacked client. Stateless; safe to call from any thread (the settings
// reader calls it on a job thread, the edits on the window thread).
#include "settings/FileAccess.h"

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "platform/PathText.h"

namespace pendrok {

namespace {

using platform::FsStatus;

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
  return !path.empty() && platform::pathExists(platform::withoutTrailingSeparator(path));
}

bool copyFileCreatingDirectories(const Text& source, const Text& destination) {
  const FsStatus first = copyOnce(source, destination);
  if (first == FsStatus::Ok) return true;
  if (first != FsStatus::PathNotFound) return false;
  return createDirectoryChain(platform::directoryPart(destination)) && copyOnce(source, destination) == FsStatus::Ok;
}

bool createDirectoryChain(const Text& directory) { return platform::createDirectoryChain(directory); }

bool deleteFile(const Text& path) { return platform::removeFile(path); }

}  // namespace pendrok
