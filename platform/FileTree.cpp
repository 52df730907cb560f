// Directory trees through the standard library's file system calls, which
// behave alike on both systems once given the native path.
#include "platform/FileTree.h"

#include <algorithm>
#include <system_error>

#include "platform/NativeFsPath.h"

namespace pendrok::platform {

namespace fs = std::filesystem;

bool copyDirectoryTree(const Text& source, const Text& destination, const std::vector<Text>& skipped) {
  if (source.empty() || destination.empty()) return false;
  const fs::path from = nativeFsPath(source);
  const fs::path to = nativeFsPath(destination);
  std::error_code error;
  if (!fs::is_directory(from, error) || fs::exists(fs::symlink_status(to, error))) return false;
  if (!fs::create_directory(to, error)) return false;
  // The top level by hand, for the names left out; below it the library's own recursive copy.
  for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
    const fs::path name = it->path().filename();
    const bool left = std::any_of(skipped.begin(), skipped.end(), [&](const Text& skip) { return nativeFsPath(skip) == name; });
    if (left) continue;
    fs::copy(it->path(), to / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) return false;
  }
  return !error;
}

bool removeDirectoryTree(const Text& directory) {
  if (directory.empty()) return false;
  std::error_code error;
  fs::remove_all(nativeFsPath(directory), error);
  return !error && !fs::exists(fs::symlink_status(nativeFsPath(directory), error));
}

bool moveFileReplacing(const Text& source, const Text& destination) {
  if (source.empty() || destination.empty()) return false;
  std::error_code error;
  fs::rename(nativeFsPath(source), nativeFsPath(destination), error);
  return !error;
}

AppendingFile::AppendingFile(const Text& path) {
  if (!path.empty()) stream_.open(nativeFsPath(path), std::ios::binary | std::ios::trunc);
}

bool AppendingFile::append(BytesView bytes) {
  std::lock_guard lock(mutex_);
  if (!stream_.is_open()) return false;
  stream_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  stream_.flush();
  return stream_.good();
}

}  // namespace pendrok::platform
