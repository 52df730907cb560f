#include "package/ZipRecords.h"

namespace pendrok::zip {

EntryDataFields EntryDataFields::of(const ZipEntry& entry) {
  return EntryDataFields{entry.method, entry.time, entry.date, entry.crc32, entry.compressedSize, entry.size};
}

EntryDataFields EntryDataFields::read(const char* bytes) {
  return EntryDataFields{read16(bytes + kMethodAt),         read16(bytes + kTimeAt),
                         read16(bytes + kDateAt),           read32(bytes + kCrc32At),
                         read32(bytes + kCompressedSizeAt), read32(bytes + kSizeAt)};
}

void EntryDataFields::appendTo(Bytes& out) const {
  append16(out, method);
  append16(out, time);
  append16(out, date);
  append32(out, crc32);
  append32(out, compressedSize);
  append32(out, size);
}

LocalFileHeader LocalFileHeader::read(const char* bytes) {
  LocalFileHeader header;
  header.signature = read32(bytes + kSignatureAt);
  header.versionNeeded = read16(bytes + kVersionNeededAt);
  header.flags = read16(bytes + kFlagsAt);
  header.data = EntryDataFields::read(bytes + kDataAt);
  header.nameLength = read16(bytes + kNameLengthAt);
  header.extraLength = read16(bytes + kExtraLengthAt);
  return header;
}

void LocalFileHeader::appendTo(Bytes& out) const {
  append32(out, signature);
  append16(out, versionNeeded);
  append16(out, flags);
  data.appendTo(out);
  append16(out, nameLength);
  append16(out, extraLength);
}

CentralDirectoryRecord CentralDirectoryRecord::read(const char* bytes) {
  CentralDirectoryRecord record;
  record.signature = read32(bytes + kSignatureAt);
  record.versionMadeBy = read16(bytes + kVersionMadeByAt);
  record.versionNeeded = read16(bytes + kVersionNeededAt);
  record.flags = read16(bytes + kFlagsAt);
  record.data = EntryDataFields::read(bytes + kDataAt);
  record.nameLength = read16(bytes + kNameLengthAt);
  record.extraLength = read16(bytes + kExtraLengthAt);
  record.commentLength = read16(bytes + kCommentLengthAt);
  record.diskStart = read16(bytes + kDiskStartAt);
  record.internalAttributes = read16(bytes + kInternalAttributesAt);
  record.externalAttributes = read32(bytes + kExternalAttributesAt);
  record.localHeaderOffset = read32(bytes + kLocalHeaderOffsetAt);
  return record;
}

void CentralDirectoryRecord::appendTo(Bytes& out) const {
  append32(out, signature);
  append16(out, versionMadeBy);
  append16(out, versionNeeded);
  append16(out, flags);
  data.appendTo(out);
  append16(out, nameLength);
  append16(out, extraLength);
  append16(out, commentLength);
  append16(out, diskStart);
  append16(out, internalAttributes);
  append32(out, externalAttributes);
  append32(out, localHeaderOffset);
}

EndOfCentralDirectoryRecord EndOfCentralDirectoryRecord::read(const char* bytes) {
  EndOfCentralDirectoryRecord record;
  record.signature = read32(bytes + kSignatureAt);
  record.diskNumber = read16(bytes + kDiskNumberAt);
  record.centralDirectoryDisk = read16(bytes + kCentralDirectoryDiskAt);
  record.entriesOnDisk = read16(bytes + kEntriesOnDiskAt);
  record.entries = read16(bytes + kEntriesAt);
  record.centralDirectorySize = read32(bytes + kCentralDirectorySizeAt);
  record.centralDirectoryOffset = read32(bytes + kCentralDirectoryOffsetAt);
  record.commentLength = read16(bytes + kCommentLengthAt);
  return record;
}

void EndOfCentralDirectoryRecord::appendTo(Bytes& out) const {
  append32(out, signature);
  append16(out, diskNumber);
  append16(out, centralDirectoryDisk);
  append16(out, entriesOnDisk);
  append16(out, entries);
  append32(out, centralDirectorySize);
  append32(out, centralDirectoryOffset);
  append16(out, commentLength);
}

void appendLocalHeader(Bytes& out, const ZipEntry& entry, std::uint16_t versionNeeded, std::uint16_t flags,
                       BytesView extra) {
  LocalFileHeader header;
  header.signature = kLocalHeaderSignature;
  header.versionNeeded = versionNeeded;
  header.flags = flags;
  header.data = EntryDataFields::of(entry);
  header.nameLength = static_cast<std::uint16_t>(entry.name.size());
  header.extraLength = static_cast<std::uint16_t>(extra.size());
  header.appendTo(out);
  out += entry.name;
  out += extra;
}

void appendCentralRecord(Bytes& out, const ZipEntry& entry) {
  CentralDirectoryRecord record;
  record.signature = kCentralHeaderSignature;
  record.versionMadeBy = entry.versionMadeBy;
  record.versionNeeded = entry.versionNeeded;
  record.flags = entry.flags;
  record.data = EntryDataFields::of(entry);
  record.nameLength = static_cast<std::uint16_t>(entry.name.size());
  record.extraLength = static_cast<std::uint16_t>(entry.centralExtra.size());
  record.commentLength = static_cast<std::uint16_t>(entry.comment.size());
  record.diskStart = 0;
  record.internalAttributes = entry.internalAttributes;
  record.externalAttributes = entry.externalAttributes;
  record.localHeaderOffset = entry.localHeaderOffset;
  record.appendTo(out);
  out += entry.name;
  out += entry.centralExtra;
  out += entry.comment;
}

void appendEndRecord(Bytes& out, std::size_t entryCount, std::uint64_t directorySize, std::uint64_t directoryOffset,
                     std::string_view comment) {
  EndOfCentralDirectoryRecord record;
  record.signature = kEndSignature;
  record.entriesOnDisk = static_cast<std::uint16_t>(entryCount);
  record.entries = static_cast<std::uint16_t>(entryCount);
  record.centralDirectorySize = static_cast<std::uint32_t>(directorySize);
  record.centralDirectoryOffset = static_cast<std::uint32_t>(directoryOffset);
  record.commentLength = static_cast<std::uint16_t>(comment.size());
  record.appendTo(out);
  out += comment;
}

}  // namespace pendrok::zip
