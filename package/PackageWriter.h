// Writes a new package entry by entry, in one pass: entries copied from
// another archive with their data bytes untouched, and new stored entries
// from bytes or from a file. Every stored entry's data starts aligned
// (DataAlignment.h): its local header's extra field is padded with an
// alignment record. The package goes to a temporary file beside the output;
// finish() writes the central directory and the end record and reads the
// file again to check it, and only commit() puts it in the output's place, in
// one step. A writer that is not committed leaves the output untouched and
// removes its temporary file.
//
// The first failure stops the writer: every later call returns false, and
// outcome() tells what failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/Text.h"
#include "package/ZipArchive.h"
#include "package/ZipProblem.h"

namespace pendrok {

class PackageWriter {
 public:
  // Starts a package that will take the place of `output`; nullopt (with the
  // reason) when no temporary file can be made beside it.
  static std::optional<PackageWriter> begin(const Text& output, ZipOutcome& why);

  PackageWriter(PackageWriter&&) noexcept;
  PackageWriter& operator=(PackageWriter&&) noexcept;
  ~PackageWriter();

  // Copies an entry of `source`: a fresh local header (the sizes and checksum
  // in it, so no data descriptor follows), the data bytes as they are.
  bool copyEntry(const ZipArchive& source, const ZipEntry& entry);

  // Writes a new stored entry with `content`. `model`, when given, is the
  // entry it takes the place of: its time, date and attributes are kept.
  bool addStored(std::string_view name, BytesView content, const ZipEntry* model = nullptr);
  // The same with the content of a file, read in pieces (read twice: for its
  // checksum, then for the copy).
  bool addStoredFile(std::string_view name, const Text& path, const ZipEntry* model = nullptr);
  // The same, the file taken into the package rather than copied where that
  // can be done: while nothing has gone to the disk yet (every entry before
  // it still in the writer's buffer), the package is built around the file
  // (FileReplacement::beginAround), which is then gone from its place; else
  // it is copied as above. Its data starts on a boundary of
  // kTakenFileAlignment either way (the file system's blocks), so the
  // package's bytes do not depend on which was done. For a large file
  // written a moment ago, which then costs no second write.
  static constexpr std::uint32_t kTakenFileAlignment = 4096;
  bool addStoredFileTakingIt(std::string_view name, const Text& path, const ZipEntry* model = nullptr);
  // Writes a new stored entry `name` with the content of `source`'s `entry`
  // (inflated when it is deflated), checked against the entry's checksum and
  // size as it is written (ZipArchive::readContent); a content that fails
  // the check fails the writer with the reason. `model` as above.
  bool addStoredContent(std::string_view name, const ZipArchive& source, const ZipEntry& entry,
                        const ZipEntry* model = nullptr);

  // Writes the central directory and the end record (with `comment`), makes
  // the file durable and reads it again: the entries, in order, with the
  // names, sizes, checksums and offsets written, each stored entry's data
  // aligned. Nothing more can be added afterwards.
  bool finish(std::string_view comment = {});
  // Moves the finished package over the output.
  bool commit();

  const ZipOutcome& outcome() const { return outcome_; }
  // The entries written so far, as the central directory will hold them.
  const std::vector<ZipEntry>& written() const { return written_; }

 private:
  PackageWriter(Text output, platform::FileReplacement replacement);

  bool fail(ZipProblem problem, std::string entry = {});
  bool put(BytesView bytes);
  bool flush();
  // Copies `length` bytes of `file` at `offset` into the package; `crc`, when
  // given, is updated with them.
  bool copyRange(const platform::OpenFile& file, std::uint64_t offset, std::uint64_t length,
                 ZipProblem onFailedRead, const std::string& entry, unsigned long* crc = nullptr);
  bool writeLocalHeader(const ZipEntry& entry, std::uint16_t versionNeeded, std::uint16_t flags,
                        BytesView extra);
  bool addStoredEntry(std::string_view name, std::uint32_t size, std::uint32_t crc, const ZipEntry* model,
                      ZipEntry& entry, std::uint32_t alignment);
  // Opens a file to add; its size, or nullopt (the writer failed) when it
  // cannot be read or is too large.
  std::optional<std::uint64_t> openAdded(std::string_view name, const Text& path,
                                         std::optional<platform::OpenFile>& file);
  bool check();

  Text output_;
  platform::FileReplacement replacement_;
  Bytes buffer_;
  std::size_t buffered_ = 0;
  std::uint64_t position_ = 0;  // of the next byte in the package
  std::vector<ZipEntry> written_;
  std::vector<std::uint64_t> dataOffsets_;
  std::string comment_;
  bool finished_ = false;
  ZipOutcome outcome_;
};

}  // namespace pendrok
