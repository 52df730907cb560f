/*
 * Reads an archive from its end backwards: the end record gives the central directory's place, and
 * the directory's records become the entry list. open() runs these steps in order and hands out an
 * archive only when each check has passed, so the later methods can rely on 32-bit sizes and
 * offsets. An entry's bytes are fetched on demand: content() calls rawData(), which calls
 * localRecord() to find where the data starts, and the reads go through read(). open() and
 * localRecord() report why they failed; rawData() and content() return only nullopt.
 */
#include "workspace/package/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "workspace/package/ZipFormat.h"

namespace pendrok {

using namespace zip;

namespace {

// The end record's fields.
struct EndRecord {
  std::uint64_t offset = 0;  // of the record in the file
  std::uint16_t diskNumber = 0;
  std::uint16_t centralDirectoryDisk = 0;
  std::uint16_t entriesOnDisk = 0;
  std::uint16_t entries = 0;
  std::uint32_t centralDirectorySize = 0;
  std::uint32_t centralDirectoryOffset = 0;
  std::string comment;
};

ZipOutcome failure(ZipProblem problem, std::string entry = {}) { return ZipOutcome{problem, std::move(entry)}; }

// The end record: the last one whose comment reaches exactly to the end of
// the file (a comment may itself hold the signature).
std::optional<EndRecord> findEndRecord(const platform::OpenFile& file, std::uint64_t fileSize) {
  // Also keeps the subtractions below from wrapping, since the tail then holds at least one whole
  // record.
  if (fileSize < kEndSize) return std::nullopt;
  // The comment's length is a 16-bit number, so the record starts at most 22 + 65535 = 65557 bytes
  // before the end of the file.
  const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize, kEndSize + kLargestComment);
  Bytes tail(static_cast<std::size_t>(tailSize), '\0');
  const std::uint64_t tailOffset = fileSize - tailSize;
  if (!file.readExactlyAt(static_cast<std::int64_t>(tailOffset), tail.data(), tail.size())) return std::nullopt;
  // Goes backwards from the last position where a whole record fits. The + 1 is undone by the
  // decrement in the condition: a tail of 22 bytes starts at 1 and tests position 0, then the loop
  // ends without the unsigned index wrapping.
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    const char* record = tail.data() + at;
    if (read32(record) != kEndSignature) continue;
    const std::size_t commentLength = read16(record + 20);
    // With a 5-byte comment the record must start 27 bytes before the end; a signature anywhere
    // else is passed over and the search goes on.
    if (at + kEndSize + commentLength != tail.size()) continue;
    EndRecord end;
    end.offset = tailOffset + at;
    end.diskNumber = read16(record + 4);
    end.centralDirectoryDisk = read16(record + 6);
    end.entriesOnDisk = read16(record + 8);
    end.entries = read16(record + 10);
    end.centralDirectorySize = read32(record + 12);
    end.centralDirectoryOffset = read32(record + 16);
    end.comment.assign(record + kEndSize, commentLength);
    return end;
  }
  return std::nullopt;
}

// The locator, when there is one, lies directly before the end record. A failed read counts as no
// locator.
bool hasZip64Locator(const platform::OpenFile& file, const EndRecord& end) {
  if (end.offset < kZip64EndLocatorSize) return false;
  char signature[4];
  return file.readExactlyAt(static_cast<std::int64_t>(end.offset - kZip64EndLocatorSize), signature, 4) &&
         read32(signature) == kZip64EndLocatorSignature;
}

// AES entries are recognised by their method as well, whatever their flags say.
bool isEncrypted(const ZipEntry& entry) {
  return (entry.flags & (kFlagEncrypted | kFlagStrongEncryption | kFlagMaskedHeaders)) != 0 ||
         entry.method == kMethodAesEncrypted;
}

// One marker is enough. A real value equal to the marker cannot be told from it and is refused
// too.
bool usesZip64(const ZipEntry& entry, std::uint16_t diskStart) {
  return entry.compressedSize == kZip64Marker32 || entry.size == kZip64Marker32 ||
         entry.localHeaderOffset == kZip64Marker32 || diskStart == kZip64Marker16;
}

// Parses the central directory's records into `entries`.
ZipOutcome parseCentralDirectory(const Bytes& directory, std::size_t expected, std::vector<ZipEntry>& entries) {
  // `expected` comes from a 16-bit field, so this reserves room for fewer than 65536 entries.
  entries.reserve(expected);
  std::size_t at = 0;
  while (at < directory.size()) {
    // The length is tested first so that the signature is not read past the end. Records must
    // follow one another without gaps; leftover bytes that do not start a record make the
    // directory damaged.
    if (directory.size() - at < kCentralHeaderSize || read32(directory.data() + at) != kCentralHeaderSignature) {
      return failure(ZipProblem::Damaged);
    }
    const char* record = directory.data() + at;
    const std::size_t nameLength = read16(record + 28);
    const std::size_t extraLength = read16(record + 30);
    const std::size_t commentLength = read16(record + 32);
    const std::size_t recordSize = kCentralHeaderSize + nameLength + extraLength + commentLength;
    // The three lengths are 16-bit, so the sum cannot overflow. It has to fit in what is left
    // before the name, extra field and comment are copied.
    if (directory.size() - at < recordSize) return failure(ZipProblem::Damaged);
    ZipEntry entry;
    entry.versionMadeBy = read16(record + 4);
    entry.versionNeeded = read16(record + 6);
    entry.flags = read16(record + 8);
    entry.method = read16(record + 10);
    entry.time = read16(record + 12);
    entry.date = read16(record + 14);
    entry.crc32 = read32(record + 16);
    entry.compressedSize = read32(record + 20);
    entry.size = read32(record + 24);
    const std::uint16_t diskStart = read16(record + 34);
    entry.internalAttributes = read16(record + 36);
    entry.externalAttributes = read32(record + 38);
    entry.localHeaderOffset = read32(record + 42);
    entry.name.assign(record + kCentralHeaderSize, nameLength);
    entry.centralExtra.assign(record + kCentralHeaderSize + nameLength, extraLength);
    entry.comment.assign(record + kCentralHeaderSize + nameLength + extraLength, commentLength);
    // Tested before the disk number: a zip64 marker there is not 0 and would otherwise be reported
    // as a split archive.
    if (usesZip64(entry, diskStart)) return failure(ZipProblem::Zip64, entry.name);
    if (diskStart != 0) return failure(ZipProblem::SplitArchive, entry.name);
    if (isEncrypted(entry)) return failure(ZipProblem::Encrypted, entry.name);
    // Stored data is its own content, so both sizes must agree.
    if (entry.stored() && entry.compressedSize != entry.size) return failure(ZipProblem::Damaged, entry.name);
    entries.push_back(std::move(entry));
    at += recordSize;
  }
  // The end record's count has to match the records found, which fill the directory exactly.
  if (entries.size() != expected) return failure(ZipProblem::Damaged);
  return {};
}

}  // namespace

bool ZipEntry::stored() const { return method == kMethodStored; }

std::optional<ZipArchive> ZipArchive::open(const Text& path, ZipOutcome& why) {
  std::optional<platform::OpenFile> file = platform::OpenFile::openForReading(path);
  const std::int64_t size = file ? file->size() : -1;
  if (!file || size < 0) {
    why = failure(ZipProblem::CannotRead);
    return std::nullopt;
  }
  const auto fileSize = static_cast<std::uint64_t>(size);
  char start[4];
  // Looked at before the end record, because the first piece of a split archive may have none and
  // would then be reported as no zip at all. A file under 4 bytes goes on and fails there.
  if (fileSize >= 4 && file->readExactlyAt(0, start, 4) &&
      (read32(start) == kSpannedMarker || read32(start) == kSpannedSingleMarker)) {
    why = failure(ZipProblem::SplitArchive);
    return std::nullopt;
  }
  const std::optional<EndRecord> end = findEndRecord(*file, fileSize);
  if (!end) {
    why = failure(ZipProblem::NotAZip);
    return std::nullopt;
  }
  // Comes before the disk and offset checks, which the marker values would fail with a misleading
  // reason.
  if (end->entries == kZip64Marker16 || end->entriesOnDisk == kZip64Marker16 ||
      end->centralDirectorySize == kZip64Marker32 || end->centralDirectoryOffset == kZip64Marker32 ||
      hasZip64Locator(*file, *end)) {
    why = failure(ZipProblem::Zip64);
    return std::nullopt;
  }
  if (end->diskNumber != 0 || end->centralDirectoryDisk != 0 || end->entriesOnDisk != end->entries) {
    why = failure(ZipProblem::SplitArchive);
    return std::nullopt;
  }
  // The central directory ends where the end record starts.
  if (std::uint64_t{end->centralDirectoryOffset} + end->centralDirectorySize != end->offset) {
    // The sum is made in 64 bits and cannot wrap. Offset 1000 and size 200 need the end record at
    // 1200; data put before the archive without adjusting its offsets ends here as well.
    why = failure(ZipProblem::Damaged);
    return std::nullopt;
  }
  // The check above bounds this size by the file's own, so a false size cannot ask for more memory
  // than the file is long.
  Bytes directory(end->centralDirectorySize, '\0');
  if (!file->readExactlyAt(end->centralDirectoryOffset, directory.data(), directory.size())) {
    why = failure(ZipProblem::CannotRead);
    return std::nullopt;
  }
  ZipArchive archive;
  why = parseCentralDirectory(directory, end->entries, archive.entries_);
  if (!why.ok()) return std::nullopt;
  // Only the header's start is checked here; localRecord() checks that the header and data end
  // before the directory.
  for (const ZipEntry& entry : archive.entries_) {
    if (entry.localHeaderOffset >= end->centralDirectoryOffset) {
      why = failure(ZipProblem::Damaged, entry.name);
      return std::nullopt;
    }
  }
  // Moved in last, since every read above goes through the local handle.
  archive.file_ = std::move(*file);
  archive.fileSize_ = fileSize;
  archive.centralDirectoryOffset_ = end->centralDirectoryOffset;
  archive.comment_ = end->comment;
  return archive;
}

// The file takes signed offsets; a larger one would turn negative in the cast.
bool ZipArchive::read(std::uint64_t offset, char* out, std::size_t count) const {
  return offset <= static_cast<std::uint64_t>(LLONG_MAX) &&
         file_.readExactlyAt(static_cast<std::int64_t>(offset), out, count);
}

std::optional<ZipLocalRecord> ZipArchive::localRecord(const ZipEntry& entry, ZipOutcome& why) const {
  char header[kLocalHeaderSize];
  if (!read(entry.localHeaderOffset, header, sizeof header)) {
    why = failure(ZipProblem::Damaged, entry.name);
    return std::nullopt;
  }
  const std::size_t nameLength = read16(header + 26);
  const std::size_t extraLength = read16(header + 28);
  ZipLocalRecord local;
  local.versionNeeded = read16(header + 4);
  local.flags = read16(header + 6);
  // Uses the local header's own lengths, because its extra field may differ from the central one.
  // A header at 100 with an 8-byte name and a 4-byte extra field puts the data at 100 + 30 + 8 + 4
  // = 142.
  local.dataOffset = std::uint64_t{entry.localHeaderOffset} + kLocalHeaderSize + nameLength + extraLength;
  Bytes nameAndExtra(nameLength + extraLength, '\0');
  // The bounds are tested before the name is read, so a header whose lengths reach into the
  // central directory fails without that read.
  const bool consistent =
      read32(header) == kLocalHeaderSignature && read16(header + 8) == entry.method &&
      local.dataOffset + entry.compressedSize <= centralDirectoryOffset_ &&
      read(std::uint64_t{entry.localHeaderOffset} + kLocalHeaderSize, nameAndExtra.data(), nameAndExtra.size()) &&
      BytesView(nameAndExtra).substr(0, nameLength) == entry.name;
  // With a data descriptor the local header may hold zeros for the checksum
  // and sizes; the central directory's are the ones that count.
  const bool describedAfterData = ((local.flags | entry.flags) & kFlagDataDescriptor) != 0;
  const bool sameSums = describedAfterData ||
                        (read32(header + 14) == entry.crc32 && read32(header + 18) == entry.compressedSize &&
                         read32(header + 22) == entry.size);
  if (!consistent || !sameSums) {
    why = failure(ZipProblem::Damaged, entry.name);
    return std::nullopt;
  }
  // open() tested the central record's flags; the local header has its own and may disagree.
  if ((local.flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0) {
    why = failure(ZipProblem::Encrypted, entry.name);
    return std::nullopt;
  }
  local.extra = nameAndExtra.substr(nameLength);
  return local;
}

std::optional<Bytes> ZipArchive::rawData(const ZipEntry& entry) const {
  ZipOutcome why;
  const std::optional<ZipLocalRecord> local = localRecord(entry, why);
  if (!local) return std::nullopt;
  // localRecord() has shown that this many bytes lie before the central directory, so the size is
  // bounded by the file.
  Bytes data(entry.compressedSize, '\0');
  if (!read(local->dataOffset, data.data(), data.size())) return std::nullopt;
  return data;
}

std::optional<Bytes> ZipArchive::content(const ZipEntry& entry) const {
  std::optional<Bytes> data = rawData(entry);
  if (!data) return std::nullopt;
  Bytes content;
  if (entry.method == kMethodStored) {
    content = std::move(*data);
  } else if (entry.method == kMethodDeflated) {
    content.assign(entry.size, '\0');
    z_stream stream{};
    // Negative window bits select raw deflate, which is how zip holds it, without zlib's header
    // and checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(data->data());
    stream.avail_in = static_cast<uInt>(data->size());
    // One byte more than the size, so that a longer content shows.
    content.push_back('\0');
    stream.next_out = reinterpret_cast<Bytef*>(content.data());
    // Fits 32 bits: open() refuses a size of 0xffffffff, so the largest is 0xffffffff with the
    // extra byte.
    stream.avail_out = static_cast<uInt>(content.size());
    // Input and output are given whole, so one call must reach the end of the stream. For a size
    // of 10 the buffer has 11 bytes: longer content produces 11 or does not end, and both are
    // refused below.
    const int status = inflate(&stream, Z_FINISH);
    const std::size_t produced = content.size() - stream.avail_out;
    // Released before the result is judged, so the failing return frees the stream too.
    inflateEnd(&stream);
    if (status != Z_STREAM_END || produced != entry.size) return std::nullopt;
    content.resize(produced);
  } else {
    return std::nullopt;
  }
  // Taken over the content for both methods, so stored data is checked as strictly as inflated
  // data.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
  if (content.size() != entry.size || crc != entry.crc32) return std::nullopt;
  return content;
}

}  // namespace pendrok
