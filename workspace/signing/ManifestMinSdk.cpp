/*
 * Finds minSdkVersion by walking the chunks of a binary XML manifest in file order, without
 * building a tree. The string pool and the resource ids are collected on the way, because the
 * elements after them refer to both by index, and the first uses-sdk element settles the result.
 * The number readers give 0 past the end, so a damaged offset does not lead them outside the
 * bytes.
 */
#include "workspace/signing/ManifestMinSdk.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace pendrok {

namespace {

constexpr std::uint16_t kStringPoolType = 0x0001;
constexpr std::uint16_t kXmlType = 0x0003;
constexpr std::uint16_t kResourceMapType = 0x0180;
constexpr std::uint16_t kStartElementType = 0x0102;
constexpr std::uint32_t kUtf8Flag = 0x100;
constexpr std::uint32_t kMinSdkAttributeId = 0x0101020c;
constexpr std::uint8_t kTypeString = 0x03;
constexpr std::uint8_t kTypeIntDec = 0x10;
constexpr std::uint8_t kTypeIntHex = 0x11;

// Low byte first: 03 00 gives 3. The casts through uint8_t keep bytes from 0x80 up from being
// sign-extended.
std::uint16_t u16(BytesView bytes, std::size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}
std::uint32_t u32(BytesView bytes, std::size_t at) {
  return static_cast<std::uint32_t>(u16(bytes, at)) | static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

// The pool's strings as ASCII-or-UTF-8 bytes (UTF-16 units above 0x7f become '?'; only
// the names this reader compares matter).
std::vector<std::string> readStringPool(BytesView chunk) {
  std::vector<std::string> strings;
  const std::uint16_t headerSize = u16(chunk, 2);
  const std::uint32_t count = u32(chunk, 8);
  const std::uint32_t flags = u32(chunk, 16);
  const std::uint32_t stringsStart = u32(chunk, 20);
  // Each string needs a 4-byte offset, so a count above a quarter of the chunk cannot be true. The
  // limit also keeps `i * 4` within 32 bits.
  if (count > chunk.size() / 4) return strings;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t at = std::size_t{stringsStart} + u32(chunk, headerSize + i * 4);
    std::string value;
    if (flags & kUtf8Flag) {
      // A damaged string ends the list instead of being skipped, so that the strings already read
      // keep their indexes.
      if (at >= chunk.size()) break;
      at += (static_cast<std::uint8_t>(chunk[at]) & 0x80) ? 2 : 1;  // length in UTF-16 units
      if (at >= chunk.size()) break;
      std::size_t length = static_cast<std::uint8_t>(chunk[at]);
      // Lengths from 128 up take two bytes, high one first: 81 05 gives 1 * 256 + 5 = 261 bytes.
      if (length & 0x80) {
        if (at + 1 >= chunk.size()) break;
        length = (length & 0x7f) << 8 | static_cast<std::uint8_t>(chunk[at + 1]);
        ++at;
      }
      ++at;
      if (at + length > chunk.size()) break;
      value = std::string(chunk.substr(at, length));
    } else {
      std::size_t length = u16(chunk, at);
      at += 2;
      // The same scheme in 16-bit units: 0x8001 followed by 0x0002 gives 65538 units.
      if (length & 0x8000) {
        length = (length & 0x7fff) << 16 | u16(chunk, at);
        at += 2;
      }
      if (at + length * 2 > chunk.size()) break;
      for (std::size_t c = 0; c < length; ++c) {
        const std::uint16_t unit = u16(chunk, at + c * 2);
        value.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
      }
    }
    strings.push_back(std::move(value));
  }
  return strings;
}

}  // namespace

int manifestMinSdk(BytesView manifest) {
  if (u16(manifest, 0) != kXmlType) return 1;
  std::vector<std::string> strings;
  std::vector<std::uint32_t> resourceIds;
  std::size_t at = u16(manifest, 2);
  while (at + 8 <= manifest.size()) {
    const std::uint16_t type = u16(manifest, at);
    const std::uint16_t headerSize = u16(manifest, at + 2);
    const std::uint32_t size = u32(manifest, at + 4);
    // A chunk is at least its own 8-byte header, which also guarantees that `at` moves forward in
    // each round.
    if (size < 8 || size > manifest.size() - at) return 1;
    const BytesView chunk = manifest.substr(at, size);
    if (type == kStringPoolType) {
      strings = readStringPool(chunk);
    } else if (type == kResourceMapType) {
      for (std::size_t i = headerSize; i + 4 <= chunk.size(); i += 4) resourceIds.push_back(u32(chunk, i));
    } else if (type == kStartElementType) {
      const std::uint32_t name = u32(chunk, headerSize + 4);
      if (name < strings.size() && strings[name] == "uses-sdk") {
        const std::uint16_t attributeStart = u16(chunk, headerSize + 8);
        const std::uint16_t attributeSize = u16(chunk, headerSize + 10);
        const std::uint16_t attributeCount = u16(chunk, headerSize + 12);
        for (std::size_t i = 0; i < attributeCount; ++i) {
          const std::size_t attribute = std::size_t{headerSize} + attributeStart + i * attributeSize;
          if (attribute + 20 > chunk.size()) break;
          const std::uint32_t attributeName = u32(chunk, attribute + 4);
          // Where the resource map covers the name's index, the id alone decides. The text is
          // compared only for indexes beyond the map.
          const bool isMinSdk = (attributeName < resourceIds.size() && resourceIds[attributeName] == kMinSdkAttributeId) ||
                                (attributeName < strings.size() && attributeName >= resourceIds.size() &&
                                 strings[attributeName] == "minSdkVersion");
          if (!isMinSdk) continue;
          const auto dataType = static_cast<std::uint8_t>(chunk[attribute + 15]);
          const std::uint32_t data = u32(chunk, attribute + 16);
          // Numbers outside 1 to 99999 count as 1.
          if (dataType == kTypeIntDec || dataType == kTypeIntHex) return data >= 1 && data < 100000 ? static_cast<int>(data) : 1;
          if (dataType == kTypeString) {
            // A number written as text, or a preview's code name, which counts as the lowest.
            const std::uint32_t raw = u32(chunk, attribute + 8);
            if (raw < strings.size()) {
              try {
                // stoi reads leading digits, so "21" gives 21; a code name makes it throw, and max
                // lifts zero and negative numbers to 1.
                return std::max(1, std::stoi(strings[raw]));
              } catch (...) {
                return 1;
              }
            }
          }
          return 1;
        }
        return 1;
      }
    }
    at += size;
  }
  return 1;
}

}  // namespace pendrok
