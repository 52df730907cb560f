// Directory trees through the standard library's file system calls, which
// behave alike on both systems once given the native path.
#include "platform/FileTree.h"

#include <algorithm>
#include <system_error>

#include "platform/NativeFsPath.h"

namespace pendrok::platform {

namespace fs = std::filesystem;

namespace {

bool copyEntries(const fs::path& source, const fs::path& destination, const std::vector<fs::path>& skipped) {
  std::error_code error;
  if (!fs::create_directory(destination, error) || error) return false;
  for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
    const fs::path name = it->path().filename();
    if (std::find(skipped.begin(), skipped.end(), name) != skipped.end()) continue;
    const fs::file_status status = it->symlink_status(error);
    if (error) return false;
    const fs::path target = destination / name;
    if (fs::is_symlink(status)) {
      fs::copy_symlink(it->path(), target, error);
    } else if (fs::is_directory(status)) {
      if (!copyEntries(it->path(), target, {})) return false;
    } else {
      fs::copy_file(it->path(), target, error);
    }
    if (error) return false;
  }
  return !error;
}

}  // namespace

bool copyDirectoryTree(const Text& source, const Text& destination, const std::vector<Text>& skipped) {
  if (source.empty() || destination.empty()) return false;
  std::vector<fs::path> skippedNames;
  for (const Text& name : skipped) skippedNames.push_back(nativeFsPath(name));
  std::error_code error;
  if (!fs::is_directory(nativeFsPath(source), error) || fs::exists(fs::symlink_status(nativeFsPath(destination), error))) {
    return false;
  }
  return copyEntries(nativeFsPath(source), nativeFsPath(destination), skippedNames);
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
