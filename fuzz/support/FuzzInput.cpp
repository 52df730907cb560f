/*
 * Cuts a fuzz input into pieces at a separator and reads them in order as bytes, numbers or UTF-16
 * text. Each read consumes a piece, so the order of a target's calls decides what every piece
 * means. Malformed or missing pieces give defaults or substitute units, not errors.
 */
#include "fuzz/support/FuzzInput.h"

#include <charconv>
#include <climits>

namespace pendrok::fuzz {

BytesView FuzzInput::piece() { return optionalPiece().value_or(BytesView()); }

std::optional<BytesView> FuzzInput::optionalPiece() {
  // Tells a spent input from an empty last piece: input ending in a separator still yields one
  // empty piece before nullopt.
  if (used_) return std::nullopt;
  const auto separator = rest_.find(kPieceSeparator);
  if (separator == BytesView::npos) {
    used_ = true;
    return rest_;
  }
  const BytesView piece = rest_.substr(0, separator);
  rest_.remove_prefix(separator + kPieceSeparator.size());
  return piece;
}

int FuzzInput::number(int fallback) {
  const BytesView digits = piece();
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Past long long, from_chars leaves value untouched, so the sign comes from the first character.
  // Trailing characters are ignored: "12x" gives 12.
  if (error == std::errc::result_out_of_range) {
    return !digits.empty() && digits.front() == '-' ? INT_MIN : INT_MAX;
  }
  if (error != std::errc() || end == digits.data()) return fallback;
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

Text FuzzInput::text() { return unitsOf(piece()); }

Text unitsOf(BytesView bytes) {
  Text units;
  std::size_t i = 0;
  auto continuation = [&bytes](std::size_t at) {
    return at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
  };
  auto payload = [&bytes](std::size_t at) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[at]) & 0x3F);
  };
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      units += static_cast<char16_t>(lead);
      ++i;
    } else if (lead >= 0xC2 && lead < 0xE0 && continuation(i + 1)) {
      units += static_cast<char16_t>((lead & 0x1F) << 6 | payload(i + 1));
      i += 2;
    } else if (lead >= 0xE0 && lead < 0xF0 && continuation(i + 1) && continuation(i + 2) &&
               (lead != 0xE0 || static_cast<unsigned char>(bytes[i + 1]) >= 0xA0)) {
      units += static_cast<char16_t>((lead & 0x0F) << 12 | payload(i + 1) << 6 | payload(i + 2));
      i += 3;
    } else if (lead >= 0xF0 && lead < 0xF5 && continuation(i + 1) && continuation(i + 2) &&
               continuation(i + 3)) {
      const char32_t scalar = (lead & 0x07) << 18 | payload(i + 1) << 12 | payload(i + 2) << 6 |
                              payload(i + 3);
      if (scalar < 0x10000 || scalar > 0x10FFFF) {
        // Only the lead byte is consumed; its continuation bytes then become units of their own.
        units += static_cast<char16_t>(0xDC00 + lead);
        ++i;
        continue;
      }
      // For example, F0 9F 98 80 is 0x1F600, stored as 0xD83D 0xDE00.
      units += static_cast<char16_t>(0xD800 + ((scalar - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF));
      i += 4;
    } else {
      // A stray byte becomes a lone low surrogate, so 0xFF gives 0xDCFF.
      units += static_cast<char16_t>(0xDC00 + lead);
      ++i;
    }
  }
  return units;
}

}  // namespace pendrok::fuzz
