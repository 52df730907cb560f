#include "package/PackageWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "package/DataAlignment.h"
#include "package/FileChecksum.h"
#include "package/ZipFormat.h"
#include "package/ZipRecords.h"

namespace pendrok {

using namespace zip;

namespace {

// Large pieces keep the copy near the disk's speed: a 400 MB package is read
// and written in 400 system calls each.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;
constexpr std::uint64_t kLargestOffset = kZip64Marker32 - 1;
constexpr std::size_t kLargestEntryCount = kZip64Marker16 - 1;

// The fields that both the local header and the central record hold, in
// their order: method, time, date, checksum, compressed and full size.
bool allZero(BytesView bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return byte == '\0'; });
}

// The extra field without the padding an earlier alignment left in it:
// alignment records and records of zero bytes (an older aligner's padding)
// are dropped, and zero bytes too few for a record at its end. nullopt when
// the field is not a list of whole records (an odd length, say).
std::optional<Bytes> recordsWithoutPadding(BytesView extra) {
  Bytes kept;
  std::size_t at = 0;
  while (at < extra.size()) {
    const BytesView rest = extra.substr(at);
    if (rest.size() < kExtraRecordHeaderSize) {
      if (allZero(rest)) break;
      return std::nullopt;
    }
    const std::uint16_t id = read16(rest.data());
    const std::size_t size = read16(rest.data() + 2);
    if (rest.size() - kExtraRecordHeaderSize < size) return std::nullopt;
    const BytesView record = rest.substr(0, kExtraRecordHeaderSize + size);
    const bool padding = id == kAlignmentExtraId || allZero(record);
    if (!padding) kept.append(record);
    at += record.size();
  }
  return kept;
}

// The local extra field that makes the data start on `alignment`, for a
// header at `headerOffset` with a name of `nameLength` bytes. A well-formed
// field gets an alignment record (its id, its size, the alignment, zero
// bytes); one that is not gets zero bytes after it.
Bytes alignedExtra(BytesView extra, std::uint64_t headerOffset, std::size_t nameLength, std::uint32_t alignment) {
  if (alignment <= 1) return Bytes(extra);
  const std::optional<Bytes> records = recordsWithoutPadding(extra);
  Bytes field = records ? *records : Bytes(extra);
  const std::uint64_t dataStart = headerOffset + kLocalHeaderSize + nameLength + field.size();
  std::size_t padding = static_cast<std::size_t>((alignment - dataStart % alignment) % alignment);
  if (padding == 0) return field;
  if (!records) {
    field.append(padding, '\0');
    return field;
  }
  constexpr std::size_t kSmallestRecord = kExtraRecordHeaderSize + 2;
  while (padding < kSmallestRecord) padding += alignment;
  append16(field, kAlignmentExtraId);
  append16(field, static_cast<std::uint16_t>(padding - kExtraRecordHeaderSize));
  append16(field, static_cast<std::uint16_t>(alignment));
  field.append(padding - kSmallestRecord, '\0');
  return field;
}

bool isAscii(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// MS-DOS date 1980-01-01, the earliest there is, for entries with no model.
constexpr std::uint16_t kEarliestDosDate = (1 << 5) | 1;

}  // namespace

std::optional<PackageWriter> PackageWriter::begin(const Text& output, ZipOutcome& why) {
  std::optional<platform::FileReplacement> replacement = platform::FileReplacement::begin(output);
  if (!replacement) {
    why = ZipOutcome{ZipProblem::CannotWrite, {}};
    return std::nullopt;
  }
  return PackageWriter(output, std::move(*replacement));
}

PackageWriter::PackageWriter(Text output, platform::FileReplacement replacement)
    : output_(std::move(output)), replacement_(std::move(replacement)), buffer_(kBufferSize, '\0') {}
PackageWriter::PackageWriter(PackageWriter&&) noexcept = default;
PackageWriter& PackageWriter::operator=(PackageWriter&&) noexcept = default;
PackageWriter::~PackageWriter() = default;

bool PackageWriter::fail(ZipProblem problem, std::string entry) {
  if (outcome_.ok()) outcome_ = ZipOutcome{problem, std::move(entry)};
  return false;
}

bool PackageWriter::flush() {
  if (buffered_ == 0) return true;
  if (!replacement_.write(BytesView(buffer_.data(), buffered_))) return fail(ZipProblem::CannotWrite);
  buffered_ = 0;
  return true;
}

bool PackageWriter::put(BytesView bytes) {
  position_ += bytes.size();
  while (!bytes.empty()) {
    if (buffered_ == buffer_.size() && !flush()) return false;
    const std::size_t piece = std::min(bytes.size(), buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, bytes.data(), piece);
    buffered_ += piece;
    bytes.remove_prefix(piece);
  }
  return true;
}

bool PackageWriter::copyRange(const platform::OpenFile& file, std::uint64_t offset, std::uint64_t length,
                              ZipProblem onFailedRead, const std::string& entry, unsigned long* crc) {
  position_ += length;
  while (length > 0) {
    if (buffered_ == buffer_.size() && !flush()) return false;
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer_.size() - buffered_));
    if (!file.readExactlyAt(static_cast<std::int64_t>(offset), buffer_.data() + buffered_, piece)) {
      return fail(onFailedRead, entry);
    }
    if (crc) *crc = crc32_z(*crc, reinterpret_cast<const Bytef*>(buffer_.data() + buffered_), piece);
    buffered_ += piece;
    offset += piece;
    length -= piece;
  }
  return true;
}

bool PackageWriter::writeLocalHeader(const ZipEntry& entry, std::uint16_t versionNeeded, std::uint16_t flags,
                                     BytesView extra) {
  if (extra.size() > kLargestExtraField) return fail(ZipProblem::TooLarge, entry.name);
  if (position_ > kLargestOffset) return fail(ZipProblem::TooLarge, entry.name);
  Bytes header;
  header.reserve(kLocalHeaderSize + entry.name.size() + extra.size());
  appendLocalHeader(header, entry, versionNeeded, flags, extra);
  written_.push_back(entry);
  written_.back().localHeaderOffset = static_cast<std::uint32_t>(position_);
  if (!put(header)) return false;
  dataOffsets_.push_back(position_);
  return true;
}

bool PackageWriter::copyEntry(const ZipArchive& source, const ZipEntry& entry) {
  if (!outcome_.ok() || finished_) return false;
  ZipOutcome why;
  const std::optional<ZipLocalRecord> local = source.localRecord(entry, why);
  if (!local) return fail(why.problem, why.entry);
  // The sizes and checksum go into the local header, so no data descriptor
  // is needed (nor copied).
  ZipEntry copied = entry;
  copied.flags = static_cast<std::uint16_t>(entry.flags & ~kFlagDataDescriptor);
  const std::uint16_t localFlags = static_cast<std::uint16_t>(local->flags & ~kFlagDataDescriptor);
  const Bytes extra = entry.stored()
                          ? alignedExtra(local->extra, position_, entry.name.size(), dataAlignment(entry.name, true))
                          : local->extra;
  return writeLocalHeader(copied, local->versionNeeded, localFlags, extra) &&
         copyRange(source.file(), source.start() + local->dataOffset, entry.compressedSize, ZipProblem::CannotRead, entry.name);
}

bool PackageWriter::addStoredEntry(std::string_view name, std::uint32_t size, std::uint32_t crc,
                                   const ZipEntry* model, ZipEntry& entry, std::uint32_t alignment) {
  entry = ZipEntry{};
  entry.name = std::string(name);
  entry.versionMadeBy = model ? model->versionMadeBy : kVersionStored;
  entry.versionNeeded = kVersionStored;
  entry.flags = isAscii(name) ? 0 : kFlagUtf8Name;
  if (model) entry.flags |= model->flags & kFlagUtf8Name;
  entry.method = kMethodStored;
  entry.time = model ? model->time : 0;
  entry.date = model ? model->date : kEarliestDosDate;
  entry.crc32 = crc;
  entry.compressedSize = size;
  entry.size = size;
  entry.internalAttributes = model ? model->internalAttributes : 0;
  entry.externalAttributes = model ? model->externalAttributes : 0;
  const Bytes extra = alignedExtra({}, position_, entry.name.size(), alignment);
  return writeLocalHeader(entry, entry.versionNeeded, entry.flags, extra);
}

bool PackageWriter::addStored(std::string_view name, BytesView content, const ZipEntry* model) {
  if (!outcome_.ok() || finished_) return false;
  if (content.size() > kLargestOffset || name.size() > 0xffff) return fail(ZipProblem::TooLarge, std::string(name));
  const auto crc = static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
  ZipEntry entry;
  return addStoredEntry(name, static_cast<std::uint32_t>(content.size()), crc, model, entry,
                        dataAlignment(name, true)) &&
         put(content);
}

std::optional<std::uint64_t> PackageWriter::openAdded(std::string_view name, const Text& path,
                                                      std::optional<platform::OpenFile>& file) {
  file = platform::OpenFile::openForReading(path);
  const std::int64_t size = file ? file->size() : -1;
  if (size < 0) {
    fail(ZipProblem::AddedFileUnreadable, std::string(name));
    return std::nullopt;
  }
  if (static_cast<std::uint64_t>(size) > kLargestOffset || name.size() > 0xffff) {
    fail(ZipProblem::TooLarge, std::string(name));
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size);
}

bool PackageWriter::addStoredFile(std::string_view name, const Text& path, const ZipEntry* model) {
  if (!outcome_.ok() || finished_) return false;
  std::optional<platform::OpenFile> file;
  const std::optional<std::uint64_t> size = openAdded(name, path, file);
  if (!size) return false;
  const std::optional<std::uint32_t> crc = crc32OfFile(*file, *size);
  if (!crc) return fail(ZipProblem::AddedFileUnreadable, std::string(name));
  // The file is read again for the copy: a file that changed in between
  // would give an entry whose checksum is not its content's.
  ZipEntry entry;
  uLong copiedCrc = crc32(0, nullptr, 0);
  if (!addStoredEntry(name, static_cast<std::uint32_t>(*size), *crc, model, entry, dataAlignment(name, true)) ||
      !copyRange(*file, 0, *size, ZipProblem::AddedFileUnreadable, std::string(name), &copiedCrc)) {
    return false;
  }
  return (copiedCrc == *crc && file->size() == static_cast<std::int64_t>(*size)) ||
         fail(ZipProblem::AddedFileUnreadable, std::string(name));
}

bool PackageWriter::addStoredFileTakingIt(std::string_view name, const Text& path, const ZipEntry* model) {
  if (!outcome_.ok() || finished_) return false;
  std::optional<platform::OpenFile> file;
  const std::optional<std::uint64_t> size = openAdded(name, path, file);
  if (!size) return false;
  const std::optional<std::uint32_t> crc = crc32OfFileRange(*file, 0, *size);
  if (!crc) return fail(ZipProblem::AddedFileUnreadable, std::string(name));
  ZipEntry entry;
  if (!addStoredEntry(name, static_cast<std::uint32_t>(*size), *crc, model, entry, kTakenFileAlignment)) return false;
  // Everything before the file's data is in the buffer: the head it is given.
  if (buffered_ == position_ && position_ % kTakenFileAlignment == 0) {
    std::optional<platform::FileReplacement> around =
        platform::FileReplacement::beginAround(output_, BytesView(buffer_.data(), buffered_), path);
    if (around) {
      replacement_ = std::move(*around);  // the old temporary file, still empty, goes
      buffered_ = 0;
      position_ += *size;
      return true;
    }
  }
  uLong copiedCrc = crc32(0, nullptr, 0);
  if (!copyRange(*file, 0, *size, ZipProblem::AddedFileUnreadable, std::string(name), &copiedCrc)) return false;
  return (copiedCrc == *crc && file->size() == static_cast<std::int64_t>(*size)) ||
         fail(ZipProblem::AddedFileUnreadable, std::string(name));
}

bool PackageWriter::addStoredContent(std::string_view name, const ZipArchive& source, const ZipEntry& entry,
                                     const ZipEntry* model) {
  if (!outcome_.ok() || finished_) return false;
  if (name.size() > 0xffff) return fail(ZipProblem::TooLarge, std::string(name));
  ZipEntry added;
  if (!addStoredEntry(name, entry.size, entry.crc32, model, added, dataAlignment(name, true))) return false;
  bool written = true;
  const ZipOutcome read =
      source.readContent(entry, [&](BytesView piece) { written = written && put(piece); });
  if (!written) return false;
  return read.ok() || fail(read.problem, read.entry);
}

bool PackageWriter::finish(std::string_view comment) {
  if (!outcome_.ok() || finished_) return false;
  finished_ = true;
  if (written_.size() > kLargestEntryCount) return fail(ZipProblem::TooLarge);
  if (comment.size() > kLargestComment) return fail(ZipProblem::TooLarge);
  const std::uint64_t directoryOffset = position_;
  for (const ZipEntry& entry : written_) {
    Bytes record;
    record.reserve(kCentralHeaderSize + entry.name.size() + entry.centralExtra.size() + entry.comment.size());
    appendCentralRecord(record, entry);
    if (!put(record)) return false;
  }
  const std::uint64_t directorySize = position_ - directoryOffset;
  if (directoryOffset > kLargestOffset || directorySize > kLargestOffset ||
      directoryOffset + directorySize > kLargestOffset) {
    return fail(ZipProblem::TooLarge);
  }
  Bytes end;
  appendEndRecord(end, written_.size(), directorySize, directoryOffset, comment);
  comment_ = std::string(comment);
  if (!put(end) || !flush()) return false;
  if (!replacement_.finish()) return fail(ZipProblem::CannotWrite);
  return check();
}

bool PackageWriter::check() {
  ZipOutcome why;
  std::optional<ZipArchive> archive = ZipArchive::open(replacement_.temporaryPath(), why);
  if (!archive || archive->comment() != comment_ || archive->entries().size() != written_.size()) {
    return fail(ZipProblem::CheckFailed);
  }
  for (std::size_t i = 0; i < written_.size(); ++i) {
    const ZipEntry& read = archive->entries()[i];
    const ZipEntry& meant = written_[i];
    const bool same = read.name == meant.name && read.method == meant.method && read.flags == meant.flags &&
                      read.crc32 == meant.crc32 && read.compressedSize == meant.compressedSize &&
                      read.size == meant.size && read.localHeaderOffset == meant.localHeaderOffset;
    const std::optional<ZipLocalRecord> local = same ? archive->localRecord(read, why) : std::nullopt;
    if (!local || local->dataOffset != dataOffsets_[i] ||
        local->dataOffset % dataAlignment(read.name, read.stored()) != 0) {
      return fail(ZipProblem::CheckFailed, meant.name);
    }
  }
  return true;
}

bool PackageWriter::commit() {
  if (!outcome_.ok() || !finished_) return false;
  return replacement_.commit() || fail(ZipProblem::CannotWrite);
}

}  // namespace pendrok
