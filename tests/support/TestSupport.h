// Helpers shared by the tests: temporary directories, raw file access that
// does not go through the code under test, and text conversions for literals.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace pendrok::test {

// A fresh directory, removed with everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The directory joined with a relative path ("a/b.txt"), as a Text.
  Text file(const std::string& relativeUtf8) const;
  // The directory as a Text, without a trailing separator.
  Text text() const;

 private:
  std::filesystem::path path_;
};

// UTF-8 (the literal's own encoding) to Text and back, for readable assertions.
Text u(const std::string& utf8);
std::string utf8(const Text& text);

// A Text path to a filesystem path and back.
std::filesystem::path fsPath(const Text& path);
Text textPath(const std::filesystem::path& path);

// Raw file access for setting up and checking fixtures.
std::string readRaw(const std::filesystem::path& path);
void writeRaw(const std::filesystem::path& path, const std::string& bytes);

// Every file below `directory` (at any depth) whose UTF-8 path ends in
// `suffix`, as UTF-8 paths; none when the directory is missing.
std::vector<std::string> filesEndingIn(const std::filesystem::path& directory, const std::string& suffix);
// The UTF-8 names of the packages (.apk) directly in `directory`.
std::set<std::string> packagesIn(const std::filesystem::path& directory);

// Directory of the running test executable (the build's bin directory).
std::filesystem::path testBinaryDirectory();

// Whether the process of that id has ended: gone, or a zombie nobody has
// reaped yet (a hung tool's orphaned child). Reads /proc: Linux only.
bool processGone(long id);
// Whether the process is gone within two seconds: a process sent SIGKILL
// ends a moment after the signal, later still on a busy machine.
bool processEnds(long id);

}  // namespace pendrok::test
