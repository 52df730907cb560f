/*
 * Creates a uniquely named temporary directory on first use and deletes it with its contents at
 * normal exit. The read and write helpers use standard streams on any path, with nullopt standing
 * for a file that is not there.
 */
#include "fuzz/support/ScratchDirectory.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/CodePages.h"

namespace pendrok::fuzz {

ScratchDirectory& ScratchDirectory::instance() {
  static ScratchDirectory directory;
  return directory;
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pendrok-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, so the pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a scratch directory from " + pattern);
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

Text ScratchDirectory::file(const std::string& relative) const {
  return platform::decodeUtf8((path_ / relative).string());
}

std::optional<Bytes> readRawFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void writeRawFile(const std::filesystem::path& path, const std::optional<Bytes>& bytes) {
  std::error_code ignored;
  if (!bytes) {
    std::filesystem::remove(path, ignored);
    return;
  }
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  // Flushing brings out buffered write errors; a failed open or a directory that could not be made
  // also ends here.
  if (!stream.flush()) throw std::runtime_error("cannot write the scratch file " + path.string());
}

}  // namespace pendrok::fuzz
