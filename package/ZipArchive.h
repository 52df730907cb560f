// A package read as a zip archive: its end record and central directory, read
// once when it is opened, and each entry's local header and data on demand.
// Archives with features the package copier does not handle (zip64, encrypted
// entries, several disks) are refused when opened, with the reason, and so
// is an entry whose name holds a carriage return, a line feed or a NUL, which
// no signature can list and Android cannot open. The file is opened for
// reading only and never changed.
//
// An archive may also be read where it lies inside a larger file: a package
// stored in a container (an .xapk's split, say) is opened on the window of
// the container that holds its data, and reads exactly as it would once
// taken out: every offset, its central directory's among them, is counted
// from the window's start, and nothing outside the window is ever read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

// A stretch of a file: `length` bytes from `offset`.
struct FileWindow {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;

  bool operator==(const FileWindow&) const = default;
};

// Where an archive lies: a file of its own, or a window of a file.
struct ZipPlace {
  Text path;
  std::optional<FileWindow> window;  // none: the whole file

  ZipPlace(Text file) : path(std::move(file)) {}  // NOLINT: a file of its own is the usual place
  ZipPlace(Text file, FileWindow part) : path(std::move(file)), window(part) {}

  bool operator==(const ZipPlace&) const = default;
};

class ZipArchive {
 public:
  // Reads the end record and the central directory. nullopt, with the reason
  // in `why`, when there is no file, it cannot be read, is no zip archive, is
  // damaged, names an entry unsafely or uses a feature that is not handled.
  static std::optional<ZipArchive> open(const Text& path, ZipOutcome& why);
  // The same for the archive in `window` of the file at `path`; a window
  // that reaches beyond the file's end is CannotRead, one that holds no
  // archive of its own, or whose records point outside it, is refused as a
  // file holding those bytes would be.
  static std::optional<ZipArchive> openWindow(const Text& path, const FileWindow& window, ZipOutcome& why);
  static std::optional<ZipArchive> open(const ZipPlace& place, ZipOutcome& why);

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

  // Reads exactly `count` bytes of the archive at `offset`; false for bytes
  // beyond its end.
  bool read(std::uint64_t offset, char* out, std::size_t count) const;

  // The archive's size: its file's, or its window's length.
  std::uint64_t size() const { return size_; }
  // Where the archive starts in file(): 0, or its window's offset.
  std::uint64_t start() const { return start_; }
  // The file the archive lies in, open for reading. Its offsets are the
  // archive's plus start(); for the archive's own bytes use read().
  const platform::OpenFile& file() const { return file_; }

  // Lets the file go; nothing can be read afterwards.
  void close() { file_.close(); }

 private:
  ZipArchive() = default;

  platform::OpenFile file_;
  std::uint64_t start_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t centralDirectoryOffset_ = 0;
  std::vector<ZipEntry> entries_;
  std::string comment_;
};

}  // namespace pendrok
