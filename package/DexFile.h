// A dex file (classes.dex, classes2.dex, ... of a package) read as far as the
// package's checks and edits need it: the header, the string table, the type
// ids and the class definitions. Every offset and size is checked against
// the file before it is followed; a file that is no dex file, or whose
// records lie outside it or contradict each other, is refused with the
// reason. The dex is held as a value (its bytes); nothing is shared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace pendrok {

// Where one string of the string table lies: its string_data_item at
// `dataOffset` (the length in UTF-16 units as ULEB128), then `byteLength`
// bytes of modified UTF-8 at `bytesOffset`, then a zero byte.
struct DexStringLocation {
  std::uint32_t dataOffset = 0;
  std::uint32_t bytesOffset = 0;
  std::uint32_t byteLength = 0;
  std::uint32_t utf16Length = 0;
};

class DexFile {
 public:
  // Reads the dex in `bytes`. nullopt, with the reason (the operator's words)
  // in `why`, when it is no dex file of a version read here (035 to 040), or
  // is damaged.
  static std::optional<DexFile> parse(Bytes bytes, Text& why);

  // The file as it was read.
  const Bytes& bytes() const { return bytes_; }
  // "035", "038", ...
  std::string version() const { return bytes_.substr(4, 3); }

  // The string table, in the file's order (sorted by code point, as dex
  // requires; not checked here).
  std::size_t stringCount() const { return strings_.size(); }
  const DexStringLocation& stringLocation(std::size_t index) const { return strings_[index]; }
  // The string's modified UTF-8 bytes, as the file holds them.
  BytesView stringBytes(std::size_t index) const;
  // The string as text (every string was checked when the file was read).
  Text string(std::size_t index) const;
  // The string as UTF-8 (a lone surrogate becomes U+FFFD).
  std::string utf8String(std::size_t index) const;

  // The type descriptors ("Lcom/example/Main;", "[I", ...), by type id.
  std::size_t typeCount() const { return typeStringIndexes_.size(); }
  std::uint32_t typeStringIndex(std::size_t typeIndex) const { return typeStringIndexes_[typeIndex]; }

  // The classes the file defines, as Java names ("com.example.Main",
  // "com.example.Main$Inner"), UTF-8, in the file's order.
  std::vector<std::string> definedClasses() const;

 private:
  DexFile() = default;

  Bytes bytes_;
  std::vector<DexStringLocation> strings_;
  std::vector<std::uint32_t> typeStringIndexes_;
  std::vector<std::uint32_t> classTypeIndexes_;
};

// Modified UTF-8 (dex's and the JVM's: U+0000 as C0 80, characters above
// U+FFFF as two encoded surrogates) decoded into UTF-16. nullopt when the
// bytes are no such encoding (a zero byte, a sequence cut short or of four
// bytes, a wrong continuation byte).
std::optional<Text> decodeModifiedUtf8(BytesView bytes);

// A class descriptor "Lcom/example/Main;" as the Java name
// "com.example.Main"; nullopt for any other descriptor (arrays, primitives).
std::optional<std::string> javaNameOfDescriptor(std::string_view descriptor);

}  // namespace pendrok
