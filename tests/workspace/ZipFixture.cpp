#include "tests/workspace/ZipFixture.h"

#include <zlib.h>

#include <stdexcept>

namespace pendrok::test {

namespace {

void add16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>(value >> 8));
}

void add32(std::string& out, std::uint32_t value) {
  add16(out, static_cast<std::uint16_t>(value & 0xffff));
  add16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::string deflateRaw(const std::string& content) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(content.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string inflateRaw(const std::string& data, std::size_t size) {
  std::string out(size + 1, '\0');
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  inflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("inflate");
  return out;
}

std::uint32_t crcOf(const std::string& content) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

FixtureArchive buildZip(const std::vector<FixtureEntry>& entries, const std::string& comment) {
  FixtureArchive archive;
  std::string& out = archive.bytes;
  struct Written {
    std::uint32_t crc, compressed, size, offset;
    std::uint16_t flags, method;
  };
  std::vector<Written> written;
  for (const FixtureEntry& entry : entries) {
    const std::string data = entry.deflated ? deflateRaw(entry.content) : entry.content;
    Written w{crcOf(entry.content), static_cast<std::uint32_t>(data.size()),
              static_cast<std::uint32_t>(entry.content.size()), static_cast<std::uint32_t>(out.size()),
              static_cast<std::uint16_t>(entry.flags | (entry.dataDescriptor ? 8 : 0)),
              static_cast<std::uint16_t>(entry.deflated ? 8 : 0)};
    archive.localHeaders.push_back(out.size());
    add32(out, 0x04034b50);
    add16(out, entry.deflated ? 20 : 10);
    add16(out, w.flags);
    add16(out, w.method);
    add16(out, 0x6000);  // 12:00
    add16(out, 0x5a21);  // 2025-01-01
    add32(out, entry.dataDescriptor ? 0 : w.crc);
    add32(out, entry.dataDescriptor ? 0 : w.compressed);
    add32(out, entry.dataDescriptor ? 0 : w.size);
    add16(out, static_cast<std::uint16_t>(entry.name.size()));
    add16(out, static_cast<std::uint16_t>(entry.localExtra.size()));
    out += entry.name;
    out += entry.localExtra;
    out += data;
    if (entry.dataDescriptor) {
      if (entry.descriptorSignature) add32(out, 0x08074b50);
      add32(out, w.crc);
      add32(out, w.compressed);
      add32(out, w.size);
    }
    written.push_back(w);
  }
  const std::size_t directory = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const FixtureEntry& entry = entries[i];
    const Written& w = written[i];
    archive.centralRecords.push_back(out.size());
    add32(out, 0x02014b50);
    add16(out, 0x031e);  // made on Unix, version 3.0
    add16(out, entry.deflated ? 20 : 10);
    add16(out, w.flags);
    add16(out, w.method);
    add16(out, 0x6000);
    add16(out, 0x5a21);
    add32(out, w.crc);
    add32(out, w.compressed);
    add32(out, w.size);
    add16(out, static_cast<std::uint16_t>(entry.name.size()));
    add16(out, static_cast<std::uint16_t>(entry.centralExtra.size()));
    add16(out, static_cast<std::uint16_t>(entry.comment.size()));
    add16(out, 0);
    add16(out, 1);                        // text
    add32(out, 0x81a40000u + static_cast<std::uint32_t>(i));  // rw-r--r--, and a mark per entry
    add32(out, w.offset);
    out += entry.name;
    out += entry.centralExtra;
    out += entry.comment;
  }
  archive.endRecord = out.size();
  add32(out, 0x06054b50);
  add16(out, 0);
  add16(out, 0);
  add16(out, static_cast<std::uint16_t>(entries.size()));
  add16(out, static_cast<std::uint16_t>(entries.size()));
  add32(out, static_cast<std::uint32_t>(archive.endRecord - directory));
  add32(out, static_cast<std::uint32_t>(directory));
  add16(out, static_cast<std::uint16_t>(comment.size()));
  out += comment;
  return archive;
}

ParsedArchive parseZip(const std::string& bytes) {
  // The last end signature whose comment reaches exactly to the end.
  std::size_t end = bytes.size() < 22 ? std::string::npos : bytes.size() - 22 + 1;
  do {
    end = end == 0 ? std::string::npos : bytes.rfind(std::string("PK\x05\x06", 4), end - 1);
  } while (end != std::string::npos && end + 22 + get16(bytes, end + 20) != bytes.size());
  if (end == std::string::npos) throw std::runtime_error("no end record");
  ParsedArchive archive;
  archive.comment = bytes.substr(end + 22, get16(bytes, end + 20));
  const std::size_t count = get16(bytes, end + 10);
  std::size_t at = get32(bytes, end + 16);
  for (std::size_t i = 0; i < count; ++i) {
    if (get32(bytes, at) != 0x02014b50) throw std::runtime_error("no central record");
    ParsedEntry entry;
    entry.flags = get16(bytes, at + 8);
    entry.method = get16(bytes, at + 10);
    entry.time = get16(bytes, at + 12);
    entry.date = get16(bytes, at + 14);
    entry.crc = get32(bytes, at + 16);
    entry.compressedSize = get32(bytes, at + 20);
    entry.size = get32(bytes, at + 24);
    const std::size_t nameLength = get16(bytes, at + 28), extraLength = get16(bytes, at + 30),
                      commentLength = get16(bytes, at + 32);
    entry.internalAttributes = get16(bytes, at + 36);
    entry.externalAttributes = get32(bytes, at + 38);
    entry.localHeader = get32(bytes, at + 42);
    entry.name = bytes.substr(at + 46, nameLength);
    entry.centralExtra = bytes.substr(at + 46 + nameLength, extraLength);
    entry.comment = bytes.substr(at + 46 + nameLength + extraLength, commentLength);
    const std::size_t local = entry.localHeader;
    if (get32(bytes, local) != 0x04034b50) throw std::runtime_error("no local header");
    const std::size_t localName = get16(bytes, local + 26), localExtra = get16(bytes, local + 28);
    entry.localExtra = bytes.substr(local + 30 + localName, localExtra);
    entry.dataOffset = local + 30 + localName + localExtra;
    if (entry.dataOffset + entry.compressedSize > bytes.size()) throw std::runtime_error("data outside");
    entry.data = bytes.substr(entry.dataOffset, entry.compressedSize);
    archive.entries.push_back(std::move(entry));
    at += 46 + nameLength + extraLength + commentLength;
  }
  return archive;
}

void put16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xff);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, static_cast<std::uint16_t>(value & 0xffff));
  put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint16_t get16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t get32(const std::string& bytes, std::size_t at) {
  return get16(bytes, at) | static_cast<std::uint32_t>(get16(bytes, at + 2)) << 16;
}

}  // namespace pendrok::test
