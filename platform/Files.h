// File system access through native calls. Paths are UTF-16 texts in the
// platform's own form; they are converted to the native encoding here and
// nowhere else.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Text.h"

namespace pendrok::platform {

// The native separator: '\\' on Windows, '/' on POSIX.
extern const char16_t kPathSeparator;

// Reads a whole file. Fails (nullopt) when it cannot be opened or read, is not
// a regular file (a directory, for example), or is 2 GiB or larger.
std::optional<Bytes> readWholeFile(const Text& path);

// Replaces the file's content with `bytes`: the bytes go to a temporary file
// beside the target, which is then renamed over it, so a failure half-way
// leaves the old file whole. The target itself is never opened for writing:
// another name of the old file (a hard link) keeps the old content. An
// existing file keeps its permission bits; a symbolic link keeps pointing at
// the file it names, which is the one replaced. Fails when the directory does
// not exist or is not writable, or when the path names something other than a
// regular file (a directory, say).
bool writeWholeFileAtomically(const Text& path, BytesView bytes);
// The same; a failure puts the system's own words for its cause in `reason`.
bool writeWholeFileAtomically(const Text& path, BytesView bytes, Text& reason);

// Whether a file or a directory of that name exists.
bool pathExists(const Text& path);
bool isDirectory(const Text& path);

// Whether the path names something that exists and is not a directory.
bool isFile(const Text& path);

// One entry of a directory: its name and whether it is a directory itself (a
// symbolic link counts as what it names).
struct DirectoryEntry {
  Text name;
  bool directory = false;

  friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// The entries of a directory, without "." and "..", sorted by name (unit by
// unit). Fails (nullopt) when the path is not a directory that can be read.
std::optional<std::vector<DirectoryEntry>> listDirectory(const Text& directory);

enum class FsStatus { Ok, AlreadyExists, PathNotFound, Failed };

// Copies `source` over `destination`, replacing an existing file (atomically,
// as writeWholeFileAtomically). PathNotFound when a directory on the
// destination's path is missing (the source itself missing is Failed).
FsStatus copyFileReplacing(const Text& source, const Text& destination);

// Creates one directory; its parent must exist.
FsStatus createDirectory(const Text& path);

// Creates a directory and every missing directory above it; true when it
// exists afterwards (a bare root always does). A trailing separator is allowed.
bool createDirectoryChain(const Text& directory);

// Deletes a file (not a directory). False when it is missing or cannot be
// deleted. On Windows, where a file that another process holds open can be
// neither replaced nor deleted, this and the replacements above try again for
// a moment.
bool removeFile(const Text& path);

// Whether the path is a bare root, which always exists and is never created:
// "/" on POSIX; on Windows a lone backslash, or a drive letter with its colon,
// alone or followed by a backslash.
bool isBareRoot(const Text& path);

// Whether two paths name the same file: on Windows they are compared without
// regard to case; on POSIX equal texts, or two names of one existing file.
bool samePath(const Text& a, const Text& b);

// Time of the last modification in nanoseconds since the epoch; nullopt when missing.
std::optional<std::int64_t> modificationTimeNs(const Text& path);

// The size of a file in bytes; nullopt when it is missing or a directory.
std::optional<std::uint64_t> fileSize(const Text& path);

// A file held open for reading and writing while others may read and write it
// too (on POSIX every open file is shared; on Windows it is opened with shared
// reading and writing). It only reads: the write access makes a file that may
// not be written fail as it is opened, and a file is changed only by replacing
// it (writeWholeFileAtomically, FileReplacement), so that another name of it
// (a hard link) keeps its content. One object belongs to one owner at a time;
// its reads are positioned (they move no shared file offset).
class OpenFile {
 public:
  OpenFile() = default;
  ~OpenFile();
  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Opens an existing regular file for reading and writing.
  static std::optional<OpenFile> openExisting(const Text& path);
  // Opens an existing regular file for reading only: it cannot be changed
  // through this object, and a file that may not be written opens too.
  static std::optional<OpenFile> openForReading(const Text& path);

  bool isOpen() const;
  // Size in bytes; -1 when unknown.
  std::int64_t size() const;
  // Reads up to `count` bytes at `offset`; the bytes actually read.
  Bytes readAt(std::int64_t offset, std::size_t count) const;
  // Reads exactly `count` bytes at `offset` into `out`; false when the file
  // ends before them or a read fails.
  bool readExactlyAt(std::int64_t offset, char* out, std::size_t count) const;
  void close();

 private:
  // The file of a native handle the system has just opened for it.
  explicit OpenFile(std::intptr_t handle) : handle_(handle) {}

  std::intptr_t handle_ = -1;
};

// Rewrites the end of a file of this program's own in place: the bytes from
// `offset` on are replaced by `bytes`, the file ends after them, and it is
// flushed to the disk. Where only the last kilobytes of a large file change
// (a package getting its signature), this spares writing all of it again.
// Refused (false, the file untouched) for anything but a regular file with a
// single name, so that another name of it (a hard link) never sees the
// change, and for an `offset` beyond its end. On a failed write the file may
// hold part of the new end: the caller puts the old end back the same way.
bool rewriteFileEnd(const Text& path, std::uint64_t offset, BytesView bytes);

// Tells the system that the content of a file already on the disk is not
// going to be read again soon, so that its memory is given to other work:
// a batch's finished packages (gigabytes that no step reads again). Only a
// hint, which changes no file; a file still being written back keeps what
// is not yet on the disk. Does nothing where the system has no such hint.
void releaseCachedContent(const Text& path);

// A file's new content, written piece by piece to a temporary file beside
// it, which takes the file's place in one step (a rename) on commit(); until
// then the file is untouched (and never opened for writing, so another name
// of it keeps the old content), and a replacement that is never committed
// removes its temporary file. Used for content too large to hold in memory.
// One object belongs to one owner at a time.
class FileReplacement {
 public:
  // Makes the temporary file beside `target` (beside the file it names, for a
  // symbolic link). nullopt when it cannot be made: the directory is missing
  // or not writable, or the target is a directory (or, on Windows, read-only).
  static std::optional<FileReplacement> begin(const Text& target);
  // The same, with the temporary file made of `head` followed by the content
  // of the file `body`, whose bytes are not written again: `body` takes the
  // temporary file's place (it is gone from its own) and `head` is put in
  // front of its bytes by shifting them on the disk; what is written next
  // follows them. Only where the system can shift a file's bytes (Linux, on
  // ext4 and XFS, `head` a whole number of the file system's blocks), for a
  // regular file with a single name on the target's file system; nullopt
  // otherwise, `body` as it was.
  static std::optional<FileReplacement> beginAround(const Text& target, BytesView head, const Text& body);

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&& other) noexcept;
  ~FileReplacement();

  // Appends bytes to the temporary file; false when they could not be written.
  bool write(BytesView bytes);
  // Flushes the content to the disk and closes the temporary file, which can
  // then be read by its name; nothing more can be written.
  bool finish();
  // The temporary file's name, while it exists.
  Text temporaryPath() const;
  // Finishes the content when that has not been done and moves it over the
  // target. False when either fails; the target is then untouched.
  bool commit();

  struct State;  // each system's own

 private:
  explicit FileReplacement(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace pendrok::platform
