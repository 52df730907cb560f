// The CRC-32 of a file's content, as a zip archive records it for an entry.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Files.h"
#include "platform/ParallelWork.h"
#include "platform/Text.h"

namespace pendrok {

// The checksum of the first `size` bytes of an open file, read in large
// pieces; nullopt when they cannot all be read.
std::optional<std::uint32_t> crc32OfFile(const platform::OpenFile& file, std::uint64_t size);

// The checksum of the `size` bytes of an open file from `offset` on, its
// pieces read and checksummed on the share's threads and the pieces'
// checksums combined: for hundreds of megabytes, read a moment ago, that
// are not to be waited for. nullopt when they cannot all be read.
std::optional<std::uint32_t> crc32OfFileRange(const platform::OpenFile& file, std::uint64_t offset,
                                              std::uint64_t size, const WorkShare& share = {});

// The checksum of a whole file; nullopt when it cannot be opened or read.
std::optional<std::uint32_t> crc32OfFile(const Text& path);

}  // namespace pendrok
