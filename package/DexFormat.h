// The parts of a dex file that its readers use (DexFile.h, DexCode.h): the
// header's fields and the sizes of its items, all little-endian, as the dex
// format lays them out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pendrok::dex {

// header_item: 32-bit words at these offsets.
constexpr std::size_t kHeaderSize = 0x70;
constexpr std::size_t kFileSizeField = 32;
constexpr std::size_t kHeaderSizeField = 36;
constexpr std::size_t kEndianTagField = 40;
constexpr std::size_t kStringIdsField = 56;  // size, then offset
constexpr std::size_t kTypeIdsField = 64;    // size, then offset
constexpr std::size_t kClassDefsField = 96;  // size, then offset
constexpr std::uint32_t kEndianConstant = 0x12345678;

// class_def_item.
constexpr std::size_t kClassDefSize = 32;
constexpr std::size_t kClassDataField = 24;

}  // namespace pendrok::dex
