// A package read as a zip archive: its end record and central directory, read
// once when it is opened, and each entry's local header and data on demand.
// Archives with features the package copier does not handle (zip64, encrypted
// entries, several disks) are refused when opened, with the reason, and so
// is an entry whose name holds a carriage return, a line feed or a NUL, which
// no signature can list and Android cannot open. The file is opened for
// reading only and never changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Text.h"
#include "package/ZipProblem.h"

namespace pendrok {

// One entry as the central directory describes it.
struct ZipEntry {
  std::string name;  // the bytes of the name (UTF-8 when the flag says so)
  std::uint16_t versionMadeBy = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;  // MS-DOS time and date
  std::uint16_t date = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint16_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::uint32_t localHeaderOffset = 0;
  std::string centralExtra;
  std::string comment;

  bool stored() const;
};

// Where an entry's data lies, from its local header, checked against the
// central directory.
struct ZipLocalRecord {
  std::uint64_t dataOffset = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::string extra;  // the local header's extra field
};

class ZipArchive {
 public:
  // Reads the end record and the central directory. nullopt, with the reason
  // in `why`, when there is no file, it cannot be read, is no zip archive, is
  // damaged, names an entry unsafely or uses a feature that is not handled.
  static std::optional<ZipArchive> open(const Text& path, ZipOutcome& why);

  const std::vector<ZipEntry>& entries() const { return entries_; }
  // The first entry of that name; null when there is none.
  const ZipEntry* find(std::string_view name) const;
  const std::string& comment() const { return comment_; }
  // Where the central directory starts: every entry's data lies before it.
  std::uint64_t centralDirectoryOffset() const { return centralDirectoryOffset_; }

  // Reads and checks the entry's local header: its signature, its name and
  // method equal to the central record's, its sizes and checksum too unless a
  // data descriptor follows the data, and the data inside the archive.
  std::optional<ZipLocalRecord> localRecord(const ZipEntry& entry, ZipOutcome& why) const;

  // The entry's data as the archive holds it (compressed or not).
  std::optional<Bytes> rawData(const ZipEntry& entry) const;
  // The entry's content: stored data as it is, deflated data inflated; nullopt
  // for another method, a failed read, or a content whose CRC-32 or size is
  // not the central directory's.
  std::optional<Bytes> content(const ZipEntry& entry) const;
  // The same, with the reason for a nullopt in `why`: the local header
  // (Damaged), an unknown method, deflated data that cannot be inflated, a
  // content of another size or checksum, a failed read.
  std::optional<Bytes> content(const ZipEntry& entry, ZipOutcome& why) const;
  // Reads the entry's content in pieces and checks it as content() does,
  // without holding it.
  ZipOutcome checkContent(const ZipEntry& entry) const;
  // The entry's content, piece by piece into `take` (a piece is valid during
  // the call), then checked as content() does.
  ZipOutcome readContent(const ZipEntry& entry, const std::function<void(BytesView)>& take) const;

  // Reads exactly `count` bytes of the archive at `offset`.
  bool read(std::uint64_t offset, char* out, std::size_t count) const;

  // The package file, open for reading.
  const platform::OpenFile& file() const { return file_; }

  // Lets the file go; nothing can be read afterwards.
  void close() { file_.close(); }

 private:
  ZipArchive() = default;

  platform::OpenFile file_;
  std::uint64_t fileSize_ = 0;
  std::uint64_t centralDirectoryOffset_ = 0;
  std::vector<ZipEntry> entries_;
  std::string comment_;
};

}  // namespace pendrok
