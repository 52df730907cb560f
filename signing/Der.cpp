#include "signing/Der.h"

#include <algorithm>

namespace pendrok::der {

std::optional<Element> Reader::next() {
  if (rest_.size() < 2) {
    rest_ = {};
    return std::nullopt;
  }
  const auto tag = static_cast<std::uint8_t>(rest_[0]);
  // High tag numbers (a tag byte of 0x1f) are never used by what is read here.
  if ((tag & 0x1f) == 0x1f) {
    rest_ = {};
    return std::nullopt;
  }
  std::size_t at = 1;
  const auto first = static_cast<std::uint8_t>(rest_[at++]);
  std::uint64_t length = first;
  if (first & 0x80) {
    const std::size_t count = first & 0x7f;
    // 0x80 is the indefinite length, which DER forbids; more than 4 bytes of
    // length never describe a keystore.
    if (count == 0 || count > 4 || rest_.size() - at < count) {
      rest_ = {};
      return std::nullopt;
    }
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = length << 8 | static_cast<std::uint8_t>(rest_[at++]);
  }
  if (length > rest_.size() - at) {
    rest_ = {};
    return std::nullopt;
  }
  Element element{tag, rest_.substr(at, static_cast<std::size_t>(length)),
                  rest_.substr(0, at + static_cast<std::size_t>(length))};
  rest_.remove_prefix(element.whole.size());
  return element;
}

std::optional<std::uint8_t> Reader::peekTag() const {
  if (rest_.empty()) return std::nullopt;
  return static_cast<std::uint8_t>(rest_[0]);
}

std::optional<Element> Reader::nextIf(std::uint8_t tag) {
  if (peekTag() != tag) return std::nullopt;
  return next();
}

std::optional<Element> Reader::expect(std::uint8_t tag) {
  std::optional<Element> element = next();
  if (!element || element->tag != tag) {
    rest_ = {};
    return std::nullopt;
  }
  return element;
}

std::optional<std::vector<Element>> children(BytesView content) {
  std::vector<Element> elements;
  Reader reader(content);
  while (!reader.atEnd()) {
    std::optional<Element> element = reader.next();
    if (!element) return std::nullopt;
    elements.push_back(*element);
  }
  return elements;
}

BytesView unsignedMagnitude(BytesView content) {
  while (content.size() > 1 && content[0] == '\0') content.remove_prefix(1);
  return content;
}

std::optional<std::uint64_t> smallUnsigned(const Element& integer) {
  if (integer.tag != kInteger || integer.content.empty() || (integer.content[0] & 0x80)) return std::nullopt;
  const BytesView magnitude = unsignedMagnitude(integer.content);
  if (magnitude.size() > 8) return std::nullopt;
  std::uint64_t value = 0;
  for (char byte : magnitude) value = value << 8 | static_cast<std::uint8_t>(byte);
  return value;
}

Bytes oid(std::initializer_list<std::uint32_t> arcs) {
  Bytes content;
  const auto* arc = arcs.begin();
  std::uint32_t first = arc[0] * 40 + arc[1];
  auto appendArc = [&content](std::uint32_t value) {
    char groups[5];
    int count = 0;
    do {
      groups[count++] = static_cast<char>(value & 0x7f);
      value >>= 7;
    } while (value != 0);
    while (count-- > 0) content.push_back(static_cast<char>(groups[count] | (count > 0 ? 0x80 : 0)));
  };
  appendArc(first);
  for (arc += 2; arc != arcs.end(); ++arc) appendArc(*arc);
  return content;
}

Bytes element(std::uint8_t tag, BytesView content) {
  Bytes out(1, static_cast<char>(tag));
  const std::size_t length = content.size();
  if (length < 0x80) {
    out.push_back(static_cast<char>(length));
  } else {
    Bytes digits;
    for (std::size_t rest = length; rest != 0; rest >>= 8) digits.insert(digits.begin(), static_cast<char>(rest & 0xff));
    out.push_back(static_cast<char>(0x80 | digits.size()));
    out += digits;
  }
  out += content;
  return out;
}

Bytes sequence(std::initializer_list<BytesView> parts) {
  Bytes content;
  for (BytesView part : parts) content += part;
  return element(kSequence, content);
}

Bytes setOf(std::vector<Bytes> members) {
  std::sort(members.begin(), members.end(), [](const Bytes& a, const Bytes& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<std::uint8_t>(x) < static_cast<std::uint8_t>(y);
    });
  });
  Bytes content;
  for (const Bytes& member : members) content += member;
  return element(kSet, content);
}

Bytes objectIdentifier(BytesView oidContent) { return element(kObjectIdentifier, oidContent); }

Bytes null() { return element(kNull, {}); }

Bytes octetString(BytesView content) { return element(kOctetString, content); }

Bytes unsignedInteger(BytesView magnitude) {
  magnitude = unsignedMagnitude(magnitude);
  Bytes content;
  if (magnitude.empty() || (magnitude[0] & 0x80)) content.push_back('\0');
  content += magnitude;
  return element(kInteger, content);
}

Bytes smallInteger(std::uint64_t value) {
  Bytes magnitude;
  for (int shift = 56; shift >= 0; shift -= 8) magnitude.push_back(static_cast<char>((value >> shift) & 0xff));
  return unsignedInteger(magnitude);
}

Bytes algorithm(BytesView oidContent, bool nullParameters) {
  return nullParameters ? sequence({objectIdentifier(oidContent), null()}) : sequence({objectIdentifier(oidContent)});
}

Bytes bitString(BytesView bytes) { return element(kBitString, Bytes(1, '\0') + Bytes(bytes)); }

Bytes bmpString(const Text& text) {
  Bytes content;
  for (char16_t unit : text) {
    content.push_back(static_cast<char>(unit >> 8));
    content.push_back(static_cast<char>(unit & 0xff));
  }
  return element(kBmpString, content);
}

namespace {
// The civil date of a day counted from 1970-01-01 (proleptic Gregorian).
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

void appendDigits(Bytes& out, std::int64_t value, int width) {
  Bytes digits;
  for (int i = 0; i < width; ++i, value /= 10) digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
  out += digits;
}
}  // namespace

Bytes certificateTime(std::int64_t unixSeconds) {
  constexpr std::int64_t kDay = 86400;
  const std::int64_t days = (unixSeconds >= 0 ? unixSeconds : unixSeconds - (kDay - 1)) / kDay;
  const std::int64_t secondOfDay = unixSeconds - days * kDay;
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  civilFromDays(days, year, month, day);
  const bool utc = year >= 1950 && year < 2050;
  Bytes text;
  appendDigits(text, utc ? year % 100 : year, utc ? 2 : 4);
  appendDigits(text, month, 2);
  appendDigits(text, day, 2);
  appendDigits(text, secondOfDay / 3600, 2);
  appendDigits(text, secondOfDay / 60 % 60, 2);
  appendDigits(text, secondOfDay % 60, 2);
  text.push_back('Z');
  return element(utc ? kUtcTime : kGeneralizedTime, text);
}

}  // namespace pendrok::der
