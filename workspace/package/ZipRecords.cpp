/*
 * Appends zip records field by field, in the fixed order and little-endian form that ZipArchive
 * reads back. Each function only adds to the end of `out`, so the caller decides where a record
 * lies and must set the entry's sizes, checksum and local header offset beforehand. Lengths and
 * counts are narrowed to their fields without a test, so callers must keep them in range.
 */
#include "workspace/package/ZipRecords.h"

#include "workspace/package/ZipFormat.h"

namespace pendrok::zip {

namespace {

// The fields that local headers and central records share.
void appendDataFields(Bytes& out, const ZipEntry& entry) {
  // The order is part of the format: both records hold these six fields in one unbroken run.
  append16(out, entry.method);
  append16(out, entry.time);
  append16(out, entry.date);
  append32(out, entry.crc32);
  append32(out, entry.compressedSize);
  append32(out, entry.size);
}

}  // namespace

// Version and flags come from the arguments, not from `entry`, so they can differ from those of
// the central record.
void appendLocalHeader(Bytes& out, const ZipEntry& entry, std::uint16_t versionNeeded, std::uint16_t flags,
                       BytesView extra) {
  append32(out, kLocalHeaderSignature);
  append16(out, versionNeeded);
  append16(out, flags);
  appendDataFields(out, entry);
  // Both lengths come before the bytes they measure; a reader adds them to the 30-byte header to
  // find the data.
  append16(out, static_cast<std::uint16_t>(entry.name.size()));
  append16(out, static_cast<std::uint16_t>(extra.size()));
  out += entry.name;
  out += extra;
}

void appendCentralRecord(Bytes& out, const ZipEntry& entry) {
  append32(out, kCentralHeaderSignature);
  append16(out, entry.versionMadeBy);
  append16(out, entry.versionNeeded);
  append16(out, entry.flags);
  appendDataFields(out, entry);
  append16(out, static_cast<std::uint16_t>(entry.name.size()));
  append16(out, static_cast<std::uint16_t>(entry.centralExtra.size()));
  append16(out, static_cast<std::uint16_t>(entry.comment.size()));
  append16(out, 0);  // the disk it starts on
  append16(out, entry.internalAttributes);
  append32(out, entry.externalAttributes);
  // Must be the position where appendLocalHeader() put this entry's header in the archive.
  append32(out, entry.localHeaderOffset);
  out += entry.name;
  out += entry.centralExtra;
  out += entry.comment;
}

void appendEndRecord(Bytes& out, std::size_t entryCount, std::uint64_t directorySize, std::uint64_t directoryOffset,
                     std::string_view comment) {
  append32(out, kEndSignature);
  append16(out, 0);  // this disk
  append16(out, 0);  // the disk where the central directory starts
  // Written twice, as the count on this disk and in all; ZipArchive::open() refuses an archive
  // where they differ.
  append16(out, static_cast<std::uint16_t>(entryCount));
  append16(out, static_cast<std::uint16_t>(entryCount));
  append32(out, static_cast<std::uint32_t>(directorySize));
  append32(out, static_cast<std::uint32_t>(directoryOffset));
  append16(out, static_cast<std::uint16_t>(comment.size()));
  out += comment;
}

}  // namespace pendrok::zip
