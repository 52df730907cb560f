// A directory of scratch files for the fuzz targets that work on files, and
// raw file access that does not go through the code under test. Put TMPDIR
// on a memory file system (/dev/shm) for speed: the code under test syncs
// every file it writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Text.h"

namespace pendrok::fuzz {

class ScratchDirectory {
 public:
  // The process's one scratch directory, made on first use and removed when
  // the process ends normally.
  static ScratchDirectory& instance();

  const std::filesystem::path& path() const { return path_; }
  // A path inside the directory ("a/b.ini") as a Text.
  Text file(const std::string& relative) const;

 private:
  ScratchDirectory();
  ~ScratchDirectory();
  std::filesystem::path path_;
};

// The file's bytes, or nullopt when it is missing.
std::optional<Bytes> readRawFile(const std::filesystem::path& path);
// Writes the bytes (creating missing directories), or removes the file when
// `bytes` is nullopt.
void writeRawFile(const std::filesystem::path& path, const std::optional<Bytes>& bytes);

}  // namespace pendrok::fuzz
