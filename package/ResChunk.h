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
#include "package/LittleEndian.h"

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

// "No string", "no entry": the all-ones index.
constexpr std::uint32_t kNoIndex = 0xffffffff;

using little_endian::append16;
using little_endian::append32;
using little_endian::read16;
using little_endian::read32;
using little_endian::write16;
using little_endian::write32;

inline constexpr std::size_t kChunkHeaderSize = 8;

struct ChunkHeader {
  std::uint16_t type = 0;
  std::uint16_t headerSize = 0;
  std::uint32_t size = 0;
};

// The chunk header's fields: ResChunk_header.
struct ChunkHeaderFields {
  static constexpr std::size_t kTypeAt = 0;
  static constexpr std::size_t kHeaderSizeAt = 2;
  static constexpr std::size_t kSizeAt = 4;
  static constexpr std::size_t kSize = 8;
};

// ResStringPool_header: a string pool's header after the chunk header; the
// string offsets, then the style offsets follow it.
struct StringPoolHeader {
  static constexpr std::size_t kStringCountAt = 8;
  static constexpr std::size_t kStyleCountAt = 12;
  static constexpr std::size_t kFlagsAt = 16;
  static constexpr std::size_t kStringsStartAt = 20;
  static constexpr std::size_t kStylesStartAt = 24;
  static constexpr std::size_t kSize = 28;

  std::uint32_t stringCount = 0;
  std::uint32_t styleCount = 0;
  std::uint32_t flags = 0;
  std::uint32_t stringsStart = 0;
  std::uint32_t stylesStart = 0;

  // From a chunk of at least kSize bytes.
  static StringPoolHeader read(const char* chunk) {
    return StringPoolHeader{read32(chunk + kStringCountAt), read32(chunk + kStyleCountAt), read32(chunk + kFlagsAt),
                            read32(chunk + kStringsStartAt), read32(chunk + kStylesStartAt)};
  }
  // The whole header, chunk header first, for a pool of `chunkSize` bytes.
  void appendTo(Bytes& out, std::uint32_t chunkSize) const {
    append16(out, kStringPoolType);
    append16(out, static_cast<std::uint16_t>(kSize));
    append32(out, chunkSize);
    append32(out, stringCount);
    append32(out, styleCount);
    append32(out, flags);
    append32(out, stringsStart);
    append32(out, stylesStart);
  }
};

// ResXMLTree_node: the header of every node of a compiled XML file.
struct XmlNodeHeader {
  static constexpr std::size_t kLineNumberAt = 8;
  static constexpr std::size_t kCommentAt = 12;
  static constexpr std::size_t kSize = 16;
};

// What follows a node's header. A namespace node: its prefix and URI
// (ResXMLTree_namespaceExt); an element's end: its namespace and name
// (ResXMLTree_endElementExt); text: its string and typed value
// (ResXMLTree_cdataExt).
struct XmlNamePairExtension {
  static constexpr std::size_t kFirstAt = 0;   // prefix, or namespace
  static constexpr std::size_t kSecondAt = 4;  // URI, or name
  static constexpr std::size_t kSize = 8;
};
struct XmlTextExtension {
  static constexpr std::size_t kDataAt = 0;
  static constexpr std::size_t kTypedDataAt = 4;
  static constexpr std::size_t kSize = 4 + 8;
};

// ResXMLTree_attrExt: an element's start, and where its attributes lie.
struct XmlAttributeExtension {
  static constexpr std::size_t kNamespaceAt = 0;
  static constexpr std::size_t kNameAt = 4;
  static constexpr std::size_t kAttributeStartAt = 8;
  static constexpr std::size_t kAttributeSizeAt = 10;
  static constexpr std::size_t kAttributeCountAt = 12;
  static constexpr std::size_t kIdIndexAt = 14;
  static constexpr std::size_t kClassIndexAt = 16;
  static constexpr std::size_t kStyleIndexAt = 18;
  static constexpr std::size_t kSize = 20;
};

// ResXMLTree_attribute: one attribute of an element's start.
struct XmlAttributeRecord {
  static constexpr std::size_t kNamespaceAt = 0;
  static constexpr std::size_t kNameAt = 4;
  static constexpr std::size_t kRawValueAt = 8;
  static constexpr std::size_t kTypedValueAt = 12;
  static constexpr std::size_t kSize = 20;
};

// ResTable_header: the table's header; the global string pool and the
// packages follow it.
struct TableHeader {
  static constexpr std::size_t kPackageCountAt = 8;
  static constexpr std::size_t kSize = 12;
};

// ResTable_package: a package's header; its type and key string pools and
// its type specs and types follow it.
struct TablePackageHeader {
  static constexpr std::size_t kIdAt = 8;
  static constexpr std::size_t kNameAt = 12;
  static constexpr std::size_t kNameUnits = 128;  // UTF-16 units, zero-padded
  static constexpr std::size_t kTypeStringsAt = 268;
  static constexpr std::size_t kLastPublicTypeAt = 272;
  static constexpr std::size_t kKeyStringsAt = 276;
  static constexpr std::size_t kLastPublicKeyAt = 280;
  // Tables of older packers end the header here; later ones add the offset
  // of the type ids.
  static constexpr std::size_t kSizeWithoutTypeIdOffset = 284;
  static constexpr std::size_t kTypeIdOffsetAt = 284;
  static constexpr std::size_t kSize = 288;
};

// ResTable_typeSpec: the flags of every entry of one type.
struct TableTypeSpecHeader {
  static constexpr std::size_t kIdAt = 8;
  // How many type chunks follow the spec (16 bits; 0 from packers that do
  // not count them).
  static constexpr std::size_t kTypesCountAt = 10;
  static constexpr std::size_t kEntryCountAt = 12;
  static constexpr std::size_t kSize = 16;
  // After the header: one 32-bit word of flags per entry.
  static constexpr std::size_t kFlagSize = 4;
};

// ResTable_type: the entries of one type in one configuration; its
// configuration (ResTable_config, of its own size) ends the header.
struct TableTypeHeader {
  static constexpr std::size_t kIdAt = 8;
  static constexpr std::size_t kFlagsAt = 9;
  static constexpr std::size_t kEntryCountAt = 12;
  static constexpr std::size_t kEntriesStartAt = 16;
  static constexpr std::size_t kConfigAt = 20;
  // After the header: one offset per entry (32 bits, or 16 bits counting
  // 4-byte words), or for a sparse type an index and offset pair.
  static constexpr std::size_t kOffsetSize = 4;
  static constexpr std::uint8_t kSparseFlag = 0x01;
  static constexpr std::uint8_t kOffset16Flag = 0x02;
};

// ResTable_entry: an entry's header (a compact entry holds its key and value
// in these 8 bytes instead); a plain value (ResValue) or, for a complex
// entry, ResTable_map_entry's parent and count and the maps follow it.
struct TableEntryHeader {
  static constexpr std::size_t kSizeAt = 0;
  static constexpr std::size_t kFlagsAt = 2;
  static constexpr std::size_t kKeyAt = 4;
  static constexpr std::size_t kSize = 8;
  // A compact entry: the key in the size's place, the value's data in the key's.
  static constexpr std::size_t kCompactKeyAt = 0;
  static constexpr std::size_t kCompactDataAt = 4;
  static constexpr std::uint16_t kComplexFlag = 0x0001;
  static constexpr std::uint16_t kCompactFlag = 0x0008;
};
struct TableMapEntryHeader {
  static constexpr std::size_t kParentAt = 8;
  static constexpr std::size_t kCountAt = 12;
  static constexpr std::size_t kSize = 16;
};
// ResTable_map: one item of a complex entry, its name then its value.
struct TableMap {
  static constexpr std::size_t kNameAt = 0;
  static constexpr std::size_t kValueAt = 4;
  static constexpr std::size_t kSize = 4 + 8;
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
