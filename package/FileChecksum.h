// The CRC-32 of a file's content, as a zip archive records it for an entry.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Files.h"
#include "platform/Text.h"

namespace pendrok {

// The checksum of the first `size` bytes of an open file, read in large
// pieces; nullopt when they cannot all be read.
std::optional<std::uint32_t> crc32OfFile(const platform::OpenFile& file, std::uint64_t size);

// The checksum of a whole file; nullopt when it cannot be opened or read.
std::optional<std::uint32_t> crc32OfFile(const Text& path);

}  // namespace pendrok
