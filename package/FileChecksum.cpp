#include "package/FileChecksum.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace pendrok {

namespace {

constexpr std::size_t kPieceSize = std::size_t{1} << 20;
// A task of the parallel checksum: large enough that combining the pieces'
// checksums costs nothing beside reading them.
constexpr std::uint64_t kTaskSize = std::uint64_t{8} << 20;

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

std::optional<std::uint32_t> crc32OfFileRange(const platform::OpenFile& file, std::uint64_t offset,
                                              std::uint64_t size, const WorkShare& share) {
  const std::size_t tasks = static_cast<std::size_t>((size + kTaskSize - 1) / kTaskSize);
  std::vector<uLong> crcs(tasks, 0);
  std::atomic<bool> failed{false};
  ParallelWork work(
      tasks,
      [&](std::size_t task) {
        const std::uint64_t start = task * kTaskSize;
        const std::uint64_t length = std::min(kTaskSize, size - start);
        Bytes piece(static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, length)), '\0');
        uLong crc = crc32(0, nullptr, 0);
        for (std::uint64_t done = 0; done < length && !failed;) {
          const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, piece.size()));
          if (!file.readExactlyAt(static_cast<std::int64_t>(offset + start + done), piece.data(), count)) {
            failed = true;
            return;
          }
          crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), count);
          done += count;
        }
        crcs[task] = crc;
      },
      share);
  work.wait();
  if (failed || work.stopped()) return std::nullopt;
  uLong crc = crc32(0, nullptr, 0);
  for (std::size_t task = 0; task < tasks; ++task) {
    const std::uint64_t length = std::min(kTaskSize, size - task * kTaskSize);
    crc = crc32_combine(crc, crcs[task], static_cast<z_off_t>(length));  // a task's length fits any z_off_t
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
