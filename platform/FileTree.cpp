// Directory trees through the standard library's file system calls, which
// behave alike on both systems once given the native path (a hard link is
// link() on POSIX, CreateHardLinkW on Windows).
#include "platform/FileTree.h"

#include <algorithm>
#include <system_error>

#include "platform/Files.h"
#include "platform/NativeFsPath.h"

namespace pendrok::platform {

namespace fs = std::filesystem;

namespace {

bool linkMadeNowhere(const std::error_code& error) {
  return error == std::errc::cross_device_link || error == std::errc::operation_not_supported ||
         error == std::errc::function_not_supported || error == std::errc::not_supported;
}

// The entries below one directory made anew below another, file by file:
// each regular file copied, or linked while `linking`.
class TreeCopy {
 public:
  explicit TreeCopy(bool linking) : linking_(linking) {}

  // The entries of `from` into the directory `to`, which exists; those of
  // `from` itself whose names are in `skipped` are left out.
  bool entries(const fs::path& from, const fs::path& to, const std::vector<Text>& skipped = {}) {
    std::error_code error;
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
      const fs::path name = it->path().filename();
      const bool left = std::any_of(skipped.begin(), skipped.end(), [&](const Text& skip) { return nativeFsPath(skip) == name; });
      if (!left && !entry(it->path(), to / name)) return false;
    }
    return !error;
  }

 private:
  bool entry(const fs::path& from, const fs::path& to) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(from, error);
    if (error) return false;
    switch (status.type()) {
      case fs::file_type::symlink:
        fs::copy_symlink(from, to, error);
        return !error;
      case fs::file_type::directory:
        return fs::create_directory(to, from, error) && entries(from, to);
      case fs::file_type::regular:
        return file(from, to);
      default:  // a device, a pipe, a socket: nothing a tree of files holds
        return false;
    }
  }

  bool file(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (linking_) {
      fs::create_hard_link(from, to, error);
      if (!error) return true;
      // Another volume, or a file system without links: no file will link,
      // and the rest is copied without trying. Any other refusal is this
      // file's own; it is copied.
      if (linkMadeNowhere(error)) linking_ = false;
      error.clear();
    }
    return fs::copy_file(from, to, fs::copy_options::none, error) && !error;
  }

  bool linking_;
};

bool copyTree(const Text& source, const Text& destination, const std::vector<Text>& skipped, bool linking) {
  if (source.empty() || destination.empty()) return false;
  const fs::path from = nativeFsPath(source);
  const fs::path to = nativeFsPath(destination);
  std::error_code error;
  if (!fs::is_directory(from, error) || fs::exists(fs::symlink_status(to, error))) return false;
  if (!fs::create_directory(to, error)) return false;
  return TreeCopy(linking).entries(from, to, skipped);
}

}  // namespace

bool copyDirectoryTree(const Text& source, const Text& destination, const std::vector<Text>& skipped) {
  return copyTree(source, destination, skipped, false);
}

bool linkDirectoryTree(const Text& source, const Text& destination, const std::vector<Text>& skipped) {
  return copyTree(source, destination, skipped, true);
}

namespace {

// Deeper than any unpacked client.
constexpr int kDeepestFolder = 64;

bool collectFilesBelow(const Text& directory, const Text& relative, int depth, const std::vector<Text>& skipped,
                       std::vector<FileBelow>& files) {
  if (depth > kDeepestFolder) return false;
  const std::optional<std::vector<DirectoryEntry>> entries = listDirectory(directory);
  if (!entries) return false;
  for (const DirectoryEntry& entry : *entries) {
    if (std::find(skipped.begin(), skipped.end(), entry.name) != skipped.end()) continue;
    const Text path = directory + kPathSeparator + entry.name;
    if (!entry.directory) {
      files.push_back({relative + entry.name, path});
    } else if (!collectFilesBelow(path, relative + entry.name + u'/', depth + 1, {}, files)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<FileBelow>> filesBelow(const Text& directory, const std::vector<Text>& skipped) {
  std::vector<FileBelow> files;
  if (!collectFilesBelow(directory, {}, 0, skipped, files)) return std::nullopt;
  std::sort(files.begin(), files.end(),
            [](const FileBelow& a, const FileBelow& b) { return a.relative < b.relative; });
  return files;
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
