// The chunks that Android's compiled resources are made of (the binary
// manifest and every compiled XML, the resource table): each starts with a
// type, the size of its header and its whole size, all little-endian, and
// may hold further chunks after its header. The readers of the manifest and
// the table walk them with a ChunkReader, which checks every size against the
// bytes that hold it, so that a damaged file is refused with a reason and
// never read beyond its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Text.h"
#include "workspace/package/LittleEndian.h"

namespace pendrok::res {

// Chunk types.
constexpr std::uint16_t kStringPoolType = 0x0001;
constexpr std::uint16_t kTableType = 0x0002;
constexpr std::uint16_t kXmlType = 0x0003;
constexpr std::uint16_t kXmlStartNamespaceType = 0x0100;
constexpr std::uint16_t kXmlEndNamespaceType = 0x0101;
constexpr std::uint16_t kXmlStartElementType = 0x0102;
constexpr std::uint16_t kXmlEndElementType = 0x0103;
constexpr std::uint16_t kXmlCdataType = 0x0104;
constexpr std::uint16_t kXmlResourceMapType = 0x0180;
constexpr std::uint16_t kTablePackageType = 0x0200;
constexpr std::uint16_t kTableTypeType = 0x0201;
constexpr std::uint16_t kTableTypeSpecType = 0x0202;

constexpr std::size_t kChunkHeaderSize = 8;
// "No string", "no entry": the all-ones index.
constexpr std::uint32_t kNoIndex = 0xffffffff;

using little_endian::append16;
using little_endian::append32;
using little_endian::read16;
using little_endian::read32;
using little_endian::write16;
using little_endian::write32;

struct ChunkHeader {
  std::uint16_t type = 0;
  std::uint16_t headerSize = 0;
  std::uint32_t size = 0;
};

// The chunk at the start of `bytes`: its header, checked (a header of at least
// 8 bytes inside a chunk that lies inside `bytes`). nullopt, with the reason
// in `why`, when it is not one.
std::optional<ChunkHeader> readChunkHeader(BytesView bytes, std::string& why);

// A typed value (a resource's value, an attribute's value) as it is stored:
// 8 bytes of size, a zero byte, the type and 32 bits of data.
struct ResValue {
  enum Type : std::uint8_t {
    Null = 0x00,
    Reference = 0x01,
    Attribute = 0x02,
    String = 0x03,
    Float = 0x04,
    Dimension = 0x05,
    Fraction = 0x06,
    DynamicReference = 0x07,
    DynamicAttribute = 0x08,
    IntDecimal = 0x10,
    IntHex = 0x11,
    Boolean = 0x12,
  };

  std::uint16_t size = 8;
  std::uint8_t reserved = 0;
  std::uint8_t type = Null;
  std::uint32_t data = 0;

  static constexpr std::size_t kSize = 8;
  static ResValue read(const char* at) {
    return ResValue{read16(at), static_cast<std::uint8_t>(at[2]), static_cast<std::uint8_t>(at[3]), read32(at + 4)};
  }
  void writeTo(char* at) const {
    write16(at, size);
    at[2] = static_cast<char>(reserved);
    at[3] = static_cast<char>(type);
    write32(at + 4, data);
  }
  bool isReference() const { return type == Reference || type == DynamicReference; }
};

}  // namespace pendrok::res
