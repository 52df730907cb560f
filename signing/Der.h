// A small reader and writer of DER, the binary form of ASN.1 that keystores,
// certificates and signatures are written in. The reader takes definite
// lengths only (what DER allows) and never reads past its input; the writer
// makes the elements the signatures need.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/Text.h"

namespace pendrok::der {

// Tags as they stand in the first byte of an element.
constexpr std::uint8_t kBoolean = 0x01;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kBitString = 0x03;
constexpr std::uint8_t kOctetString = 0x04;
constexpr std::uint8_t kNull = 0x05;
constexpr std::uint8_t kObjectIdentifier = 0x06;
constexpr std::uint8_t kUtf8String = 0x0c;
constexpr std::uint8_t kPrintableString = 0x13;
constexpr std::uint8_t kUtcTime = 0x17;
constexpr std::uint8_t kGeneralizedTime = 0x18;
constexpr std::uint8_t kBmpString = 0x1e;
constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kSet = 0x31;
// A context-specific tag [n], constructed (EXPLICIT or a constructed IMPLICIT) or not.
constexpr std::uint8_t contextTag(unsigned number, bool constructed = true) {
  return static_cast<std::uint8_t>(0x80 | (constructed ? 0x20 : 0) | number);
}

struct Element {
  std::uint8_t tag = 0;
  BytesView content;  // the value's bytes
  BytesView whole;    // tag, length and value, as they stand in the input
};

// Reads the elements of one level, one after the other.
class Reader {
 public:
  explicit Reader(BytesView input) : rest_(input) {}

  bool atEnd() const { return rest_.empty(); }
  // The next element; nullopt (and the reader stops) when the input is not
  // well-formed there.
  std::optional<Element> next();
  // The next element when it has `tag`; nullopt otherwise, leaving it to read.
  std::optional<Element> nextIf(std::uint8_t tag);
  // The next element, which must have `tag`.
  std::optional<Element> expect(std::uint8_t tag);
  std::optional<std::uint8_t> peekTag() const;

 private:
  BytesView rest_;
};

// The elements inside a constructed element; nullopt when one is not well-formed.
std::optional<std::vector<Element>> children(BytesView content);

// An INTEGER's value as a non-negative number that fits 64 bits.
std::optional<std::uint64_t> smallUnsigned(const Element& integer);
// An INTEGER's magnitude without the sign byte DER puts before a high bit.
BytesView unsignedMagnitude(BytesView content);

// The content bytes of an OBJECT IDENTIFIER.
Bytes oid(std::initializer_list<std::uint32_t> arcs);

Bytes element(std::uint8_t tag, BytesView content);
Bytes sequence(std::initializer_list<BytesView> parts);
// A SET OF: its elements sorted by their encodings, as DER orders them.
Bytes setOf(std::vector<Bytes> members);
Bytes objectIdentifier(BytesView oidContent);
Bytes null();
Bytes octetString(BytesView content);
Bytes smallInteger(std::uint64_t value);
// An INTEGER of the unsigned big-endian `magnitude` (leading zeros dropped, a
// zero byte before a high bit).
Bytes unsignedInteger(BytesView magnitude);
// AlgorithmIdentifier { oid, NULL } or { oid } alone.
Bytes algorithm(BytesView oidContent, bool nullParameters);
// A BIT STRING of whole bytes (no unused bits).
Bytes bitString(BytesView bytes);
// A BMPString: UTF-16 big-endian code units.
Bytes bmpString(const Text& text);
// The time `unixSeconds` (seconds since 1970 in UTC) as X.509 writes it:
// UTCTime (YYMMDDhhmmssZ) from 1950 to 2049, GeneralizedTime
// (YYYYMMDDhhmmssZ) outside those years.
Bytes certificateTime(std::int64_t unixSeconds);

}  // namespace pendrok::der
