#include "package/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <functional>

#include "package/ZipFormat.h"
#include "package/ZipRecords.h"

namespace pendrok {

using namespace zip;

namespace {

// The end record and where it lies.
struct EndRecord {
  std::uint64_t offset = 0;  // of the record in the file
  EndOfCentralDirectoryRecord fields;
  std::string comment;
};

ZipOutcome failure(ZipProblem problem, std::string entry = {}) { return ZipOutcome{problem, std::move(entry)}; }

// The bytes of an archive: `size` of them from `start` in `file`.
struct ArchiveBytes {
  const platform::OpenFile& file;
  std::uint64_t start = 0;
  std::uint64_t size = 0;

  bool read(std::uint64_t offset, char* out, std::size_t count) const {
    return offset <= size && count <= size - offset && start + offset <= static_cast<std::uint64_t>(LLONG_MAX) &&
           file.readExactlyAt(static_cast<std::int64_t>(start + offset), out, count);
  }
};

// The end record: the last one whose comment reaches exactly to the end of
// the archive (a comment may itself hold the signature).
std::optional<EndRecord> findEndRecord(const ArchiveBytes& bytes) {
  if (bytes.size < kEndSize) return std::nullopt;
  const std::uint64_t tailSize = std::min<std::uint64_t>(bytes.size, kEndSize + kLargestComment);
  Bytes tail(static_cast<std::size_t>(tailSize), '\0');
  const std::uint64_t tailOffset = bytes.size - tailSize;
  if (!bytes.read(tailOffset, tail.data(), tail.size())) return std::nullopt;
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    const char* record = tail.data() + at;
    const EndOfCentralDirectoryRecord fields = EndOfCentralDirectoryRecord::read(record);
    if (fields.signature != kEndSignature) continue;
    if (at + EndOfCentralDirectoryRecord::kSize + fields.commentLength != tail.size()) continue;
    EndRecord end;
    end.offset = tailOffset + at;
    end.fields = fields;
    end.comment.assign(record + EndOfCentralDirectoryRecord::kSize, fields.commentLength);
    return end;
  }
  return std::nullopt;
}

bool hasZip64Locator(const ArchiveBytes& bytes, const EndRecord& end) {
  if (end.offset < kZip64EndLocatorSize) return false;
  char signature[4];
  return bytes.read(end.offset - kZip64EndLocatorSize, signature, 4) && read32(signature) == kZip64EndLocatorSignature;
}

bool isEncrypted(const ZipEntry& entry) {
  return (entry.flags & (kFlagEncrypted | kFlagStrongEncryption | kFlagMaskedHeaders)) != 0 ||
         entry.method == kMethodAesEncrypted;
}

bool usesZip64(const ZipEntry& entry, std::uint16_t diskStart) {
  return entry.compressedSize == kZip64Marker32 || entry.size == kZip64Marker32 ||
         entry.localHeaderOffset == kZip64Marker32 || diskStart == kZip64Marker16;
}

// Parses the central directory's records into `entries`.
ZipOutcome parseCentralDirectory(const Bytes& directory, std::size_t expected, std::vector<ZipEntry>& entries) {
  entries.reserve(expected);
  std::size_t at = 0;
  while (at < directory.size()) {
    if (directory.size() - at < CentralDirectoryRecord::kSize) return failure(ZipProblem::Damaged);
    const char* bytes = directory.data() + at;
    const CentralDirectoryRecord record = CentralDirectoryRecord::read(bytes);
    if (record.signature != kCentralHeaderSignature) return failure(ZipProblem::Damaged);
    const std::size_t recordSize = record.wholeSize();
    if (directory.size() - at < recordSize) return failure(ZipProblem::Damaged);
    ZipEntry entry;
    entry.versionMadeBy = record.versionMadeBy;
    entry.versionNeeded = record.versionNeeded;
    entry.flags = record.flags;
    entry.method = record.data.method;
    entry.time = record.data.time;
    entry.date = record.data.date;
    entry.crc32 = record.data.crc32;
    entry.compressedSize = record.data.compressedSize;
    entry.size = record.data.size;
    const std::uint16_t diskStart = record.diskStart;
    entry.internalAttributes = record.internalAttributes;
    entry.externalAttributes = record.externalAttributes;
    entry.localHeaderOffset = record.localHeaderOffset;
    const char* variable = bytes + CentralDirectoryRecord::kSize;
    entry.name.assign(variable, record.nameLength);
    entry.centralExtra.assign(variable + record.nameLength, record.extraLength);
    entry.comment.assign(variable + record.nameLength + record.extraLength, record.commentLength);
    if (entry.name.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return failure(ZipProblem::UnsafeEntryName, entry.name);
    }
    if (usesZip64(entry, diskStart)) return failure(ZipProblem::Zip64, entry.name);
    if (diskStart != 0) return failure(ZipProblem::SplitArchive, entry.name);
    if (isEncrypted(entry)) return failure(ZipProblem::Encrypted, entry.name);
    if (entry.stored() && entry.compressedSize != entry.size) return failure(ZipProblem::Damaged, entry.name);
    entries.push_back(std::move(entry));
    at += recordSize;
  }
  if (entries.size() != expected) return failure(ZipProblem::Damaged);
  return {};
}

}  // namespace

bool ZipEntry::stored() const { return method == kMethodStored; }

std::optional<ZipArchive> ZipArchive::open(const Text& path, ZipOutcome& why) {
  return open(ZipPlace(path), why);
}

std::optional<ZipArchive> ZipArchive::openWindow(const Text& path, const FileWindow& window, ZipOutcome& why) {
  return open(ZipPlace(path, window), why);
}

std::optional<ZipArchive> ZipArchive::open(const ZipPlace& place, ZipOutcome& why) {
  std::optional<platform::OpenFile> file = platform::OpenFile::openForReading(place.path);
  const std::int64_t size = file ? file->size() : -1;
  if (!file || size < 0) {
    why = failure(platform::pathExists(place.path) ? ZipProblem::CannotRead : ZipProblem::Missing);
    return std::nullopt;
  }
  const auto fileSize = static_cast<std::uint64_t>(size);
  const FileWindow window = place.window.value_or(FileWindow{0, fileSize});
  if (window.offset > fileSize || window.length > fileSize - window.offset) {
    why = failure(ZipProblem::CannotRead);
    return std::nullopt;
  }
  const ArchiveBytes bytes{*file, window.offset, window.length};
  char start[4];
  if (bytes.read(0, start, 4) && (read32(start) == kSpannedMarker || read32(start) == kSpannedSingleMarker)) {
    why = failure(ZipProblem::SplitArchive);
    return std::nullopt;
  }
  const std::optional<EndRecord> end = findEndRecord(bytes);
  if (!end) {
    why = failure(ZipProblem::NotAZip);
    return std::nullopt;
  }
  if (end->fields.entries == kZip64Marker16 || end->fields.entriesOnDisk == kZip64Marker16 ||
      end->fields.centralDirectorySize == kZip64Marker32 || end->fields.centralDirectoryOffset == kZip64Marker32 ||
      hasZip64Locator(bytes, *end)) {
    why = failure(ZipProblem::Zip64);
    return std::nullopt;
  }
  if (end->fields.diskNumber != 0 || end->fields.centralDirectoryDisk != 0 || end->fields.entriesOnDisk != end->fields.entries) {
    why = failure(ZipProblem::SplitArchive);
    return std::nullopt;
  }
  // The central directory ends where the end record starts.
  if (std::uint64_t{end->fields.centralDirectoryOffset} + end->fields.centralDirectorySize != end->offset) {
    why = failure(ZipProblem::Damaged);
    return std::nullopt;
  }
  Bytes directory(end->fields.centralDirectorySize, '\0');
  if (!bytes.read(end->fields.centralDirectoryOffset, directory.data(), directory.size())) {
    why = failure(ZipProblem::CannotRead);
    return std::nullopt;
  }
  ZipArchive archive;
  why = parseCentralDirectory(directory, end->fields.entries, archive.entries_);
  if (!why.ok()) return std::nullopt;
  for (const ZipEntry& entry : archive.entries_) {
    if (entry.localHeaderOffset >= end->fields.centralDirectoryOffset) {
      why = failure(ZipProblem::Damaged, entry.name);
      return std::nullopt;
    }
  }
  archive.file_ = std::move(*file);
  archive.start_ = window.offset;
  archive.size_ = window.length;
  archive.centralDirectoryOffset_ = end->fields.centralDirectoryOffset;
  archive.comment_ = end->comment;
  return archive;
}

bool ZipArchive::read(std::uint64_t offset, char* out, std::size_t count) const {
  return ArchiveBytes{file_, start_, size_}.read(offset, out, count);
}

std::optional<ZipLocalRecord> ZipArchive::localRecord(const ZipEntry& entry, ZipOutcome& why) const {
  char bytes[LocalFileHeader::kSize];
  if (!read(entry.localHeaderOffset, bytes, sizeof bytes)) {
    why = failure(ZipProblem::Damaged, entry.name);
    return std::nullopt;
  }
  const LocalFileHeader header = LocalFileHeader::read(bytes);
  const std::size_t nameLength = header.nameLength;
  const std::size_t extraLength = header.extraLength;
  ZipLocalRecord local;
  local.versionNeeded = header.versionNeeded;
  local.flags = header.flags;
  local.dataOffset = std::uint64_t{entry.localHeaderOffset} + LocalFileHeader::kSize + nameLength + extraLength;
  Bytes nameAndExtra(nameLength + extraLength, '\0');
  const bool consistent =
      header.signature == kLocalHeaderSignature && header.data.method == entry.method &&
      local.dataOffset + entry.compressedSize <= centralDirectoryOffset_ &&
      read(std::uint64_t{entry.localHeaderOffset} + LocalFileHeader::kSize, nameAndExtra.data(), nameAndExtra.size()) &&
      BytesView(nameAndExtra).substr(0, nameLength) == entry.name;
  // With a data descriptor the local header may hold zeros for the checksum
  // and sizes; the central directory's are the ones that count.
  const bool describedAfterData = ((local.flags | entry.flags) & kFlagDataDescriptor) != 0;
  const bool sameSums = describedAfterData || (header.data.crc32 == entry.crc32 &&
                                               header.data.compressedSize == entry.compressedSize &&
                                               header.data.size == entry.size);
  if (!consistent || !sameSums) {
    why = failure(ZipProblem::Damaged, entry.name);
    return std::nullopt;
  }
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
  Bytes data(entry.compressedSize, '\0');
  if (!read(local->dataOffset, data.data(), data.size())) return std::nullopt;
  return data;
}

const ZipEntry* ZipArchive::find(std::string_view name) const {
  for (const ZipEntry& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

std::optional<Bytes> ZipArchive::content(const ZipEntry& entry) const {
  ZipOutcome why;
  return content(entry, why);
}

std::optional<Bytes> ZipArchive::content(const ZipEntry& entry, ZipOutcome& why) const {
  Bytes content;
  content.reserve(entry.size);
  why = readContent(entry, [&content](BytesView piece) { content += piece; });
  if (!why.ok()) return std::nullopt;
  return content;
}

ZipOutcome ZipArchive::checkContent(const ZipEntry& entry) const {
  return readContent(entry, [](BytesView) {});
}

ZipOutcome ZipArchive::readContent(const ZipEntry& entry, const std::function<void(BytesView)>& take) const {
  ZipOutcome why;
  const std::optional<ZipLocalRecord> local = localRecord(entry, why);
  if (!local) return why;
  if (entry.method != kMethodStored && entry.method != kMethodDeflated) {
    return failure(ZipProblem::UnknownMethod, entry.name);
  }
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  Bytes input(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, entry.compressedSize)), '\0');
  uLong crc = crc32(0, nullptr, 0);
  std::uint64_t produced = 0;
  // Takes one piece of the content; false once it is longer than recorded.
  auto produce = [&](const char* data, std::size_t size) {
    produced += size;
    if (produced > entry.size) return false;
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), size);
    take(BytesView(data, size));
    return true;
  };
  std::uint64_t consumed = 0;
  if (entry.method == kMethodStored) {
    while (consumed < entry.compressedSize) {
      const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, entry.compressedSize - consumed));
      if (!read(local->dataOffset + consumed, input.data(), piece)) return failure(ZipProblem::CannotRead, entry.name);
      consumed += piece;
      produce(input.data(), piece);
    }
  } else {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return failure(ZipProblem::CannotRead, entry.name);
    struct End {
      z_stream& stream;
      ~End() { inflateEnd(&stream); }
    } end{stream};
    // One byte more than the recorded size, so that a longer content shows.
    Bytes output(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, std::uint64_t{entry.size} + 1)), '\0');
    int status = Z_OK;
    while (status != Z_STREAM_END) {
      if (stream.avail_in == 0) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, entry.compressedSize - consumed));
        // The deflated data ends before its stream does.
        if (piece == 0) return failure(ZipProblem::BadCompressedData, entry.name);
        if (!read(local->dataOffset + consumed, input.data(), piece)) {
          return failure(ZipProblem::CannotRead, entry.name);
        }
        consumed += piece;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(piece);
      }
      stream.next_out = reinterpret_cast<Bytef*>(output.data());
      stream.avail_out = static_cast<uInt>(output.size());
      status = inflate(&stream, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) return failure(ZipProblem::BadCompressedData, entry.name);
      if (!produce(output.data(), output.size() - stream.avail_out)) return failure(ZipProblem::WrongSize, entry.name);
    }
  }
  if (produced != entry.size) return failure(ZipProblem::WrongSize, entry.name);
  if (crc != entry.crc32) return failure(ZipProblem::WrongChecksum, entry.name);
  return {};
}

}  // namespace pendrok
