// Whole directory trees and files written as they grow: copying a tree (or
// linking its files into a new one), removing one, moving a finished file
// into place, and a log file appended to while a job runs.
#pragma once

#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Text.h"

namespace pendrok::platform {

// Copies the directory `source` and everything below it to `destination`,
// which must not exist yet; the entries of `source` itself whose names are in
// `skipped` are left out. Symbolic links are copied as links. False when
// anything could not be copied; what was copied by then stays for the caller
// to remove.
bool copyDirectoryTree(const Text& source, const Text& destination, const std::vector<Text>& skipped = {});

// The same copy, but each regular file of the new tree is a hard link to the
// source's file wherever the file system makes one (the same volume, a file
// system that has links); where it does not, the file is copied, and once
// the volumes turn out to make no links at all (another volume, a file system
// without them) the files after it are copied without trying. Directories are
// made anew and symbolic links copied as links.
// The two trees then share their files: a shared file may be replaced (a new
// file renamed over its name, as writeWholeFileAtomically, copyFileReplacing
// and FileReplacement do) or removed in either tree, never written into,
// which would change it in both.
bool linkDirectoryTree(const Text& source, const Text& destination, const std::vector<Text>& skipped = {});

// A file below a directory: its path relative to the directory, with '/'
// between names, and its whole path.
struct FileBelow {
  Text relative;
  Text path;
};

// Every file below `directory` (a symbolic link counts as what it names),
// sorted by relative path; the entries of `directory` itself whose names are
// in `skipped` are left out. nullopt when a folder cannot be read, or the
// folders go deeper than any real tree (a link that leads round in a circle).
std::optional<std::vector<FileBelow>> filesBelow(const Text& directory, const std::vector<Text>& skipped = {});

// Deletes a directory and everything below it (a symbolic link, not what it
// names). True when nothing of it is left, also when it did not exist.
bool removeDirectoryTree(const Text& directory);

// Moves a file to `destination` on the same volume, replacing a file there in
// one step (a rename): the destination holds the old file or the new one,
// never a part.
bool moveFileReplacing(const Text& source, const Text& destination);

// A file that is created (or emptied) when opened and to which whole pieces
// are appended, each flushed at once so that the file can be read while it
// grows. Callable from several threads.
class AppendingFile {
 public:
  // Check isOpen() before use.
  explicit AppendingFile(const Text& path);
  bool isOpen() const { return stream_.is_open(); }
  // Appends the bytes; false when they could not be written.
  bool append(BytesView bytes);

 private:
  std::mutex mutex_;
  std::ofstream stream_;
};

}  // namespace pendrok::platform
