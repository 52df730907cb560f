// The records of a zip archive as a package holds them: their signatures,
// sizes, flags and the little-endian numbers they are made of. Only what the
// reader and the writer of packages use.
#pragma once

#include <cstdint>

#include "platform/Text.h"
#include "package/LittleEndian.h"

namespace pendrok::zip {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndLocatorSignature = 0x07064b50;
// Opens the first piece of an archive split over several files, before its
// first local header.
constexpr std::uint32_t kSpannedMarker = 0x08074b50;
constexpr std::uint32_t kSpannedSingleMarker = 0x30304b50;

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndLocatorSize = 20;
constexpr std::size_t kLargestComment = 0xffff;
constexpr std::size_t kLargestExtraField = 0xffff;

// General-purpose flags.
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kFlagUtf8Name = 0x0800;
constexpr std::uint16_t kFlagMaskedHeaders = 0x2000;

constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint16_t kMethodAesEncrypted = 99;

// What a 16- or 32-bit field holds when the real value is in a zip64 record.
constexpr std::uint16_t kZip64Marker16 = 0xffff;
constexpr std::uint32_t kZip64Marker32 = 0xffffffff;

// The extra-field record that pads a local header so that the entry's data
// starts aligned: its data is the alignment (16 bits), then zero bytes.
constexpr std::uint16_t kAlignmentExtraId = 0xd935;
constexpr std::size_t kExtraRecordHeaderSize = 4;

// The version an entry needs to be extracted: 1.0 for stored data.
constexpr std::uint16_t kVersionStored = 10;

using little_endian::append16;
using little_endian::append32;
using little_endian::read16;
using little_endian::read32;

}  // namespace pendrok::zip
