#include "package/DexFile.h"

#include <cstring>

#include "package/DexFormat.h"
#include "package/LittleEndian.h"
#include "platform/CodePages.h"

namespace pendrok {

namespace {

using namespace dex;

// A dex file addresses at most 65536 types.
constexpr std::uint32_t kMaxTypeIds = 65536;

std::uint32_t word(const Bytes& bytes, std::size_t offset) { return little_endian::read32(bytes.data() + offset); }

// A table of `count` items of `itemSize` bytes at `offset`, inside the file
// and (when not empty) after the header, on a 4-byte boundary.
bool tableInside(const Bytes& bytes, std::uint32_t count, std::uint32_t offset, std::size_t itemSize) {
  if (count == 0) return true;
  if (offset < kHeaderSize || offset % 4 != 0) return false;
  return static_cast<std::uint64_t>(count) * itemSize <= bytes.size() - offset;
}

// Reads an unsigned LEB128 of at most five bytes at `offset`, which it moves
// past it; nullopt when it runs past the end or over 32 bits.
std::optional<std::uint32_t> uleb128(const Bytes& bytes, std::size_t& offset) {
  std::uint32_t value = 0;
  for (int i = 0; i < 5; ++i) {
    if (offset >= bytes.size()) return std::nullopt;
    const auto byte = static_cast<unsigned char>(bytes[offset++]);
    if (i == 4 && byte > 0x0f) return std::nullopt;
    value |= static_cast<std::uint32_t>(byte & 0x7f) << (7 * i);
    if ((byte & 0x80) == 0) return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Text> decodeModifiedUtf8(BytesView bytes) {
  Text text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  const auto continuation = [&](std::size_t at) {
    return at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xc0) == 0x80;
  };
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead == 0) return std::nullopt;
    if (lead < 0x80) {
      text.push_back(lead);
      i += 1;
    } else if ((lead & 0xe0) == 0xc0) {
      if (!continuation(i + 1)) return std::nullopt;
      text.push_back(static_cast<char16_t>((lead & 0x1f) << 6 | (static_cast<unsigned char>(bytes[i + 1]) & 0x3f)));
      i += 2;
    } else if ((lead & 0xf0) == 0xe0) {
      if (!continuation(i + 1) || !continuation(i + 2)) return std::nullopt;
      text.push_back(static_cast<char16_t>((lead & 0x0f) << 12 |
                                           (static_cast<unsigned char>(bytes[i + 1]) & 0x3f) << 6 |
                                           (static_cast<unsigned char>(bytes[i + 2]) & 0x3f)));
      i += 3;
    } else {
      return std::nullopt;  // a continuation byte without its lead, or a four-byte sequence
    }
  }
  return text;
}

std::optional<std::string> javaNameOfDescriptor(std::string_view descriptor) {
  if (descriptor.size() < 3 || descriptor.front() != 'L' || descriptor.back() != ';') return std::nullopt;
  std::string name(descriptor.substr(1, descriptor.size() - 2));
  for (char& c : name) {
    if (c == '/') c = '.';
  }
  return name;
}

std::optional<DexFile> DexFile::parse(Bytes bytes, Text& why) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), "dex\n0", 5) != 0 || bytes[7] != '\0') {
    why = u"不是 dex 文件（文件头不对）";
    return std::nullopt;
  }
  const std::string version = bytes.substr(4, 3);
  if (version < "035" || version > "040") {
    why = u"dex 文件版本 " + platform::decodeUtf8(version) + u" 不支持";
    return std::nullopt;
  }
  if (word(bytes, kEndianTagField) != kEndianConstant) {
    why = u"dex 文件的字节序不支持";
    return std::nullopt;
  }
  if (word(bytes, kFileSizeField) != bytes.size() || word(bytes, kHeaderSizeField) != kHeaderSize) {
    why = u"dex 文件已损坏（文件头的大小与文件不符）";
    return std::nullopt;
  }
  const std::uint32_t stringCount = word(bytes, kStringIdsField);
  const std::uint32_t stringIdsOffset = word(bytes, kStringIdsField + 4);
  const std::uint32_t typeCount = word(bytes, kTypeIdsField);
  const std::uint32_t typeIdsOffset = word(bytes, kTypeIdsField + 4);
  const std::uint32_t classCount = word(bytes, kClassDefsField);
  const std::uint32_t classDefsOffset = word(bytes, kClassDefsField + 4);
  if (!tableInside(bytes, stringCount, stringIdsOffset, 4) || !tableInside(bytes, typeCount, typeIdsOffset, 4) ||
      !tableInside(bytes, classCount, classDefsOffset, kClassDefSize) || typeCount > kMaxTypeIds) {
    why = u"dex 文件已损坏（表格超出文件）";
    return std::nullopt;
  }

  DexFile dex;
  dex.strings_.reserve(stringCount);
  for (std::uint32_t i = 0; i < stringCount; ++i) {
    DexStringLocation location;
    location.dataOffset = word(bytes, stringIdsOffset + 4 * std::size_t{i});
    std::size_t at = location.dataOffset;
    const std::optional<std::uint32_t> length = location.dataOffset >= kHeaderSize ? uleb128(bytes, at) : std::nullopt;
    const std::size_t end = length ? bytes.find('\0', at) : Bytes::npos;
    if (end == Bytes::npos) {
      why = u"dex 文件已损坏（第 " + decimalText(i) + u" 个字符串超出文件）";
      return std::nullopt;
    }
    location.bytesOffset = static_cast<std::uint32_t>(at);
    location.byteLength = static_cast<std::uint32_t>(end - at);
    location.utf16Length = *length;
    const std::optional<Text> text = decodeModifiedUtf8(BytesView(bytes).substr(at, end - at));
    if (!text || text->size() != *length) {
      why = u"dex 文件已损坏（第 " + decimalText(i) + u" 个字符串不是有效的 MUTF-8）";
      return std::nullopt;
    }
    dex.strings_.push_back(location);
  }

  dex.typeStringIndexes_.reserve(typeCount);
  for (std::uint32_t i = 0; i < typeCount; ++i) {
    const std::uint32_t stringIndex = word(bytes, typeIdsOffset + 4 * std::size_t{i});
    if (stringIndex >= stringCount) {
      why = u"dex 文件已损坏（第 " + decimalText(i) + u" 个类型指向不存在的字符串）";
      return std::nullopt;
    }
    dex.typeStringIndexes_.push_back(stringIndex);
  }

  dex.classTypeIndexes_.reserve(classCount);
  for (std::uint32_t i = 0; i < classCount; ++i) {
    const std::uint32_t typeIndex = word(bytes, classDefsOffset + kClassDefSize * i);
    if (typeIndex >= typeCount) {
      why = u"dex 文件已损坏（第 " + decimalText(i) + u" 个类定义指向不存在的类型）";
      return std::nullopt;
    }
    const DexStringLocation& descriptor = dex.strings_[dex.typeStringIndexes_[typeIndex]];
    if (!javaNameOfDescriptor(BytesView(bytes).substr(descriptor.bytesOffset, descriptor.byteLength))) {
      why = u"dex 文件已损坏（第 " + decimalText(i) + u" 个类定义不是类的类型）";
      return std::nullopt;
    }
    dex.classTypeIndexes_.push_back(typeIndex);
  }
  dex.bytes_ = std::move(bytes);
  return dex;
}

BytesView DexFile::stringBytes(std::size_t index) const {
  const DexStringLocation& location = strings_[index];
  return BytesView(bytes_).substr(location.bytesOffset, location.byteLength);
}

Text DexFile::string(std::size_t index) const { return decodeModifiedUtf8(stringBytes(index)).value_or(Text()); }

std::string DexFile::utf8String(std::size_t index) const { return platform::encodeUtf8(string(index)); }

std::vector<std::string> DexFile::definedClasses() const {
  std::vector<std::string> names;
  names.reserve(classTypeIndexes_.size());
  for (const std::uint32_t typeIndex : classTypeIndexes_) {
    // The descriptor's characters as UTF-8: a class name may hold any letter.
    const Text descriptor = string(typeStringIndexes_[typeIndex]);
    names.push_back(*javaNameOfDescriptor(platform::encodeUtf8(descriptor)));
  }
  return names;
}

}  // namespace pendrok
