/*
 * Converts between UTF-8 and UTF-16 by way of single scalars. The decoder is a small state
 * machine: a lead byte sets how many continuation bytes are needed and the range allowed for the
 * first of them, and each accepted byte adds six bits. The encoder joins surrogate pairs before
 * writing bytes, and the well-formedness test runs both in turn.
 */
#include "fuzz/support/ReferenceUtf8.h"

namespace pendrok::fuzz::reference {

namespace {

void appendScalar(Text& units, char32_t scalar) {
  if (scalar < 0x10000) {
    units += static_cast<char16_t>(scalar);
  } else {
    // U+1F600 leaves 0xF600 after the subtraction, giving D83D and DE00.
    units += static_cast<char16_t>(0xD800 + ((scalar - 0x10000) >> 10));
    units += static_cast<char16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF));
  }
}

void appendUtf8(Bytes& bytes, char32_t scalar) {
  if (scalar < 0x80) {
    bytes += static_cast<char>(scalar);
  } else if (scalar < 0x800) {
    bytes += static_cast<char>(0xC0 | scalar >> 6);
    bytes += static_cast<char>(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    // Shifts bind tighter than |, so U+9F99 becomes E9 BE 99.
    bytes += static_cast<char>(0xE0 | scalar >> 12);
    bytes += static_cast<char>(0x80 | (scalar >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (scalar & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | scalar >> 18);
    bytes += static_cast<char>(0x80 | (scalar >> 12 & 0x3F));
    bytes += static_cast<char>(0x80 | (scalar >> 6 & 0x3F));
    bytes += static_cast<char>(0x80 | (scalar & 0x3F));
  }
}

}  // namespace

Text decodeUtf8(BytesView bytes) {
  Text units;
  int needed = 0;
  int seen = 0;
  char32_t scalar = 0;
  unsigned lower = 0x80;
  unsigned upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      ++i;
      if (byte < 0x80) {
        units += static_cast<char16_t>(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
        scalar = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // The narrowed ranges shut out overlong forms (E0, F0), encoded surrogates (ED) and
        // scalars above U+10FFFF (F4).
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2;
        scalar = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3;
        scalar = byte & 0x07;
      } else {
        units += u'\xFFFD';
      }
      continue;
    }
    // The byte is not consumed, so F0 9F 41 gives one U+FFFD and then "A", while E0 80 gives two
    // U+FFFD.
    if (byte < lower || byte > upper) {
      // The subpart so far is ill-formed; this byte starts afresh.
      units += u'\xFFFD';
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      continue;
    }
    ++i;
    // Only the first continuation byte has a narrowed range.
    lower = 0x80;
    upper = 0xBF;
    scalar = scalar << 6 | (byte & 0x3F);
    if (++seen == needed) {
      appendScalar(units, scalar);
      needed = seen = 0;
    }
  }
  // Input that ends inside a sequence gives one U+FFFD for the unfinished part.
  if (needed != 0) units += u'\xFFFD';
  return units;
}

Bytes encodeUtf8(TextView units) {
  Bytes bytes;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      appendUtf8(bytes, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (high || low) {
      appendUtf8(bytes, 0xFFFD);
    } else {
      appendUtf8(bytes, unit);
    }
  }
  return bytes;
}

// An ill-formed part comes back as EF BF BD and so differs from the input, while a genuine U+FFFD
// survives the round trip.
bool isWellFormedUtf8(BytesView bytes) { return encodeUtf8(decodeUtf8(bytes)) == bytes; }

BytesView beforeFirstZero(BytesView bytes) {
  const auto zero = bytes.find('\0');
  return zero == BytesView::npos ? bytes : bytes.substr(0, zero);
}

}  // namespace pendrok::fuzz::reference
