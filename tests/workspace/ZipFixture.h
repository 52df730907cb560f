// Zip archives written byte by byte for the package tests, with the features
// real packages show: data descriptors, extra fields of any length, entry
// comments, an archive comment; and helpers that spoil an archive in one
// place. Written here, apart from the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pendrok::test {

struct FixtureEntry {
  std::string name;
  std::string content;
  bool deflated = false;
  // Flag 3: zeros in the local header, the checksum and sizes after the data
  // (with the descriptor's optional signature when `descriptorSignature`).
  bool dataDescriptor = false;
  bool descriptorSignature = true;
  std::string localExtra;
  std::string centralExtra;
  std::string comment;
  std::uint16_t flags = 0;  // more general-purpose flags
};

struct FixtureArchive {
  std::string bytes;
  // Where each entry's local header starts, and the central directory.
  std::vector<std::size_t> localHeaders;
  std::vector<std::size_t> centralRecords;
  std::size_t endRecord = 0;
};

FixtureArchive buildZip(const std::vector<FixtureEntry>& entries, const std::string& comment = {});

// An archive as this file's own small reader sees it: the central
// directory's records, each with its local header's extra field and its data
// bytes. Throws on an archive it cannot walk.
struct ParsedEntry {
  std::string name;
  std::uint16_t flags = 0, method = 0, time = 0, date = 0, internalAttributes = 0;
  std::uint32_t crc = 0, compressedSize = 0, size = 0, externalAttributes = 0, localHeader = 0;
  std::string centralExtra, comment, localExtra;
  std::size_t dataOffset = 0;
  std::string data;
};
struct ParsedArchive {
  std::vector<ParsedEntry> entries;
  std::string comment;
};
ParsedArchive parseZip(const std::string& bytes);

// Raw deflate of `content` (no zlib header), as zip entries hold it.
std::string deflateRaw(const std::string& content);
std::string inflateRaw(const std::string& data, std::size_t size);
std::uint32_t crcOf(const std::string& content);

void put16(std::string& bytes, std::size_t at, std::uint16_t value);
void put32(std::string& bytes, std::size_t at, std::uint32_t value);
std::uint16_t get16(const std::string& bytes, std::size_t at);
std::uint32_t get32(const std::string& bytes, std::size_t at);

}  // namespace pendrok::test
