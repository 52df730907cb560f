/*
 * Walks a ZIP archive's records to find one entry, then alters bytes in place in a copy of the
 * archive. No edit changes a length, so the stored offsets stay valid. Reads are bounds-checked,
 * so a cut-off archive throws instead of giving stray values.
 */
#include "tests/support/SpoiledPackage.h"

#include <cstdint>
#include <stdexcept>

namespace pendrok::test {

namespace {

// ZIP numbers are little-endian: bytes 34 12 give 0x1234. Without the unsigned casts, a byte from
// 0x80 up would turn negative and spoil the upper bits.
std::uint32_t at16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1)) << 8;
}

std::uint32_t at32(const std::string& bytes, std::size_t at) { return at16(bytes, at) | at16(bytes, at + 2) << 16; }

// Where one entry's records lie.
struct EntryRecords {
  std::size_t central = 0;  // its central record
  std::size_t local = 0;    // its local header
  std::size_t data = 0;     // its data
  std::size_t dataSize = 0;
};

EntryRecords recordsOf(const std::string& bytes, const std::string& name) {
  // Searched from the back, as the end record follows the entries and their data might hold the
  // same bytes.
  const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos) throw std::runtime_error("no end record");
  std::size_t central = at32(bytes, end + 16);
  const std::uint32_t count = at16(bytes, end + 10);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t nameLength = at16(bytes, central + 28);
    // A central record is 46 fixed bytes plus name, extra field and comment; with a 5-byte name
    // and nothing else, the next starts 51 bytes on.
    const std::size_t next = central + 46 + nameLength + at16(bytes, central + 30) + at16(bytes, central + 32);
    if (bytes.compare(central + 46, nameLength, name) == 0) {
      EntryRecords records;
      records.central = central;
      records.local = at32(bytes, central + 42);
      // The local header has its own extra length, which can differ from the central one.
      records.data = records.local + 30 + at16(bytes, records.local + 26) + at16(bytes, records.local + 28);
      records.dataSize = at32(bytes, central + 20);
      return records;
    }
    central = next;
  }
  throw std::runtime_error("no entry " + name);
}

}  // namespace

// A longer or shorter name would shift the bytes behind it and break the offsets.
std::string withEntryRenamed(std::string bytes, const std::string& name, const std::string& renamed) {
  if (renamed.size() != name.size()) throw std::runtime_error("the new name must be as long as the old one");
  const EntryRecords records = recordsOf(bytes, name);
  bytes.replace(records.central + 46, name.size(), renamed);
  bytes.replace(records.local + 30, name.size(), renamed);
  return bytes;
}

std::string withEntryDataSpoiled(std::string bytes, const std::string& name) {
  const EntryRecords records = recordsOf(bytes, name);
  if (records.dataSize == 0) throw std::runtime_error("the entry " + name + " has no data");
  // Five bytes of data give index 2, a single byte index 0.
  char& byte = bytes.at(records.data + records.dataSize / 2);
  byte = static_cast<char>(~static_cast<unsigned char>(byte));
  return bytes;
}

}  // namespace pendrok::test
