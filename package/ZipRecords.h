// The records of a zip archive, one struct each with its fields by name and
// their offsets, and its own read and write: the local header before an
// entry's data, its record in the central directory, and the end record.
// The reader of packages reads them; the package writer and the signer, which
// appends the v1 files and the central directory after a package's entries,
// write them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Text.h"
#include "package/ZipArchive.h"
#include "package/ZipFormat.h"

namespace pendrok::zip {

// The fields that describe an entry's data, the same in a local header and
// in a central record.
struct EntryDataFields {
  static constexpr std::size_t kMethodAt = 0;
  static constexpr std::size_t kTimeAt = 2;  // MS-DOS time and date
  static constexpr std::size_t kDateAt = 4;
  static constexpr std::size_t kCrc32At = 6;
  static constexpr std::size_t kCompressedSizeAt = 10;
  static constexpr std::size_t kSizeAt = 14;
  static constexpr std::size_t kSize = 18;

  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;

  static EntryDataFields of(const ZipEntry& entry);
  // From kSize bytes at `bytes`.
  static EntryDataFields read(const char* bytes);
  void appendTo(Bytes& out) const;
};

// The fixed part of a local header; the name and the extra field follow it.
struct LocalFileHeader {
  static constexpr std::size_t kSignatureAt = 0;
  static constexpr std::size_t kVersionNeededAt = 4;
  static constexpr std::size_t kFlagsAt = 6;
  static constexpr std::size_t kDataAt = 8;
  static constexpr std::size_t kNameLengthAt = 26;
  static constexpr std::size_t kExtraLengthAt = 28;
  static constexpr std::size_t kSize = 30;

  std::uint32_t signature = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  EntryDataFields data;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;

  // From kSize bytes at `bytes`.
  static LocalFileHeader read(const char* bytes);
  void appendTo(Bytes& out) const;
};

// The fixed part of a central directory record; the name, the extra field
// and the comment follow it.
struct CentralDirectoryRecord {
  static constexpr std::size_t kSignatureAt = 0;
  static constexpr std::size_t kVersionMadeByAt = 4;
  static constexpr std::size_t kVersionNeededAt = 6;
  static constexpr std::size_t kFlagsAt = 8;
  static constexpr std::size_t kDataAt = 10;
  static constexpr std::size_t kNameLengthAt = 28;
  static constexpr std::size_t kExtraLengthAt = 30;
  static constexpr std::size_t kCommentLengthAt = 32;
  static constexpr std::size_t kDiskStartAt = 34;
  static constexpr std::size_t kInternalAttributesAt = 36;
  static constexpr std::size_t kExternalAttributesAt = 38;
  static constexpr std::size_t kLocalHeaderOffsetAt = 42;
  static constexpr std::size_t kSize = 46;

  std::uint32_t signature = 0;
  std::uint16_t versionMadeBy = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  EntryDataFields data;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
  std::uint16_t commentLength = 0;
  std::uint16_t diskStart = 0;
  std::uint16_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::uint32_t localHeaderOffset = 0;

  // From kSize bytes at `bytes`.
  static CentralDirectoryRecord read(const char* bytes);
  void appendTo(Bytes& out) const;
  // The size of the whole record, name, extra field and comment included.
  std::size_t wholeSize() const { return kSize + nameLength + extraLength + commentLength; }
};

static_assert(LocalFileHeader::kDataAt + EntryDataFields::kSize == LocalFileHeader::kNameLengthAt &&
              CentralDirectoryRecord::kDataAt + EntryDataFields::kSize == CentralDirectoryRecord::kNameLengthAt);

// The fixed part of the end record; the comment follows it.
struct EndOfCentralDirectoryRecord {
  static constexpr std::size_t kSignatureAt = 0;
  static constexpr std::size_t kDiskNumberAt = 4;
  static constexpr std::size_t kCentralDirectoryDiskAt = 6;
  static constexpr std::size_t kEntriesOnDiskAt = 8;
  static constexpr std::size_t kEntriesAt = 10;
  static constexpr std::size_t kCentralDirectorySizeAt = 12;
  static constexpr std::size_t kCentralDirectoryOffsetAt = 16;
  static constexpr std::size_t kCommentLengthAt = 20;
  static constexpr std::size_t kSize = 22;

  std::uint32_t signature = 0;
  std::uint16_t diskNumber = 0;
  std::uint16_t centralDirectoryDisk = 0;
  std::uint16_t entriesOnDisk = 0;
  std::uint16_t entries = 0;
  std::uint32_t centralDirectorySize = 0;
  std::uint32_t centralDirectoryOffset = 0;
  std::uint16_t commentLength = 0;

  // From kSize bytes at `bytes`.
  static EndOfCentralDirectoryRecord read(const char* bytes);
  void appendTo(Bytes& out) const;
};

static_assert(LocalFileHeader::kSize == kLocalHeaderSize && CentralDirectoryRecord::kSize == kCentralHeaderSize &&
              EndOfCentralDirectoryRecord::kSize == kEndSize);

// The local header of `entry` (its name, method, time, checksum and sizes)
// with `extra` as its extra field.
void appendLocalHeader(Bytes& out, const ZipEntry& entry, std::uint16_t versionNeeded, std::uint16_t flags,
                       BytesView extra = {});

// The central directory's record of `entry`, pointing to its local header.
void appendCentralRecord(Bytes& out, const ZipEntry& entry);

// The end record of an archive of `entryCount` entries whose central
// directory of `directorySize` bytes starts at `directoryOffset`.
void appendEndRecord(Bytes& out, std::size_t entryCount, std::uint64_t directorySize, std::uint64_t directoryOffset,
                     std::string_view comment);

}  // namespace pendrok::zip
