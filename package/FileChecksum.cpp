#include "package/FileChecksum.h"

#include <zlib.h>

#include <algorithm>

namespace pendrok {

namespace {

constexpr std::size_t kPieceSize = std::size_t{1} << 20;

}  // namespace

std::optional<std::uint32_t> crc32OfFile(const platform::OpenFile& file, std::uint64_t size) {
  uLong crc = crc32(0, nullptr, 0);
  Bytes piece(static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, size)), '\0');
  for (std::uint64_t offset = 0; offset < size;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, piece.size()));
    if (!file.readExactlyAt(static_cast<std::int64_t>(offset), piece.data(), count)) return std::nullopt;
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), count);
    offset += count;
  }
  return static_cast<std::uint32_t>(crc);
}

std::optional<std::uint32_t> crc32OfFile(const Text& path) {
  const std::optional<platform::OpenFile> file = platform::OpenFile::openForReading(path);
  if (!file) return std::nullopt;
  const std::int64_t size = file->size();
  if (size < 0) return std::nullopt;
  return crc32OfFile(*file, static_cast<std::uint64_t>(size));
}

}  // namespace pendrok
