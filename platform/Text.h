// Basic value types shared by every layer of Pendrok.
#pragma once

#include <string>
#include <string_view>

namespace pendrok {

// Text in memory is UTF-16. Positions are 0-based code-unit indexes; a search
// that finds nothing gives -1.
using Text = std::u16string;
using TextView = std::u16string_view;

// Raw bytes as read from or written to a file or a pipe; no encoding implied.
using Bytes = std::string;
using BytesView = std::string_view;

// UTF-16 literal helper for tests and tables: u"..." already is one, this only
// names the intent where a Text is built from a literal.
inline Text text(const char16_t* literal) { return Text(literal); }

// The ASCII letters A-Z made lower case; every other unit as it is.
inline char16_t asciiLower(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// A number in decimal digits.
inline Text decimalText(long long value) {
  const std::string digits = std::to_string(value);
  return Text(digits.begin(), digits.end());
}

}  // namespace pendrok
