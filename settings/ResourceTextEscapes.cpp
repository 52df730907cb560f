/*
 * Converts values to and from the escaped text of string resources and manifest attributes. The
 * writers go through a value character by character, trying the shared escapes first and then
 * those of their own kind of text. The readers work in two stages whose order matters: XML
 * references are resolved first and backslash escapes second, so "&#92;n" becomes a backslash and
 * an n, and then a line feed.
 */
#include "settings/ResourceTextEscapes.h"

#include <optional>

namespace pendrok {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

std::optional<unsigned> hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return std::nullopt;
}

// Appends a code point as UTF-16.
void appendCodePoint(Text& text, char32_t point) {
  if (point >= 0x10000 && point <= 0x10FFFF) {
    // Splits the point into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits give 0xD83D
    // and lower ten bits 0xDE00.
    point -= 0x10000;
    text += static_cast<char16_t>(0xD800 + (point >> 10));
    text += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
  } else if (point < 0xD800 || (point > 0xDFFF && point < 0x10000)) {
    // Surrogate values and values above 0x10FFFF match neither branch and append nothing.
    text += static_cast<char16_t>(point);
  }
}

// The XML text with its entity and character references replaced and its
// markup (tags, comments) dropped.
Text xmlCharacters(TextView xml) {
  Text text;
  for (std::size_t i = 0; i < xml.size(); ++i) {
    const char16_t c = xml[i];
    if (c == u'<') {
      const std::size_t end = xml.find(u'>', i);
      // A '<' that is never closed drops the rest of the text.
      if (end == TextView::npos) break;
      i = end;
      continue;
    }
    if (c != u'&') {
      text += c;
      continue;
    }
    const std::size_t end = xml.find(u';', i);
    if (end == TextView::npos) {
      text += c;
      continue;
    }
    const TextView name = xml.substr(i + 1, end - i - 1);
    std::optional<char32_t> point;
    if (name == u"amp") point = u'&';
    else if (name == u"lt") point = u'<';
    else if (name == u"gt") point = u'>';
    else if (name == u"quot") point = u'"';
    else if (name == u"apos") point = u'\'';
    else if (name.size() > 1 && name.front() == u'#') {
      const bool hex = name[1] == u'x' || name[1] == u'X';
      char32_t value = 0;
      bool digits = name.size() > (hex ? 2u : 1u);
      for (char16_t d : name.substr(hex ? 2 : 1)) {
        const std::optional<unsigned> digit = hex ? hexDigit(d) : (d >= u'0' && d <= u'9' ? std::optional<unsigned>(d - u'0') : std::nullopt);
        // Testing before each further digit keeps the value at or below 0x10FFFF * 16 + 15, so it
        // cannot overflow 32 bits.
        if (!digit || value > 0x10FFFF) {
          digits = false;
          break;
        }
        value = value * (hex ? 16 : 10) + *digit;
      }
      if (digits) point = value;
    }
    // For an unknown reference only the '&' is copied and `i` stays on it, so the name and the ';'
    // follow as ordinary characters.
    if (!point) {
      text += c;
      continue;
    }
    appendCodePoint(text, *point);
    i = end;
  }
  return text;
}

// One backslash escape starting after the backslash at `i`; moves `i` to its
// last character.
void appendEscape(Text& value, TextView text, std::size_t& i) {
  // A lone backslash at the end of the text adds nothing.
  if (i + 1 >= text.size()) return;
  const char16_t c = text[++i];
  switch (c) {
    case u'n':
      value += u'\n';
      return;
    case u't':
      value += u'\t';
      return;
    case u'u': {
      char32_t point = 0;
      std::size_t digits = 0;
      while (digits < 4 && i + 1 + digits < text.size()) {
        const std::optional<unsigned> digit = hexDigit(text[i + 1 + digits]);
        if (!digit) break;
        point = point * 16 + *digit;
        ++digits;
      }
      if (digits == 0) return;
      // Leaves `i` on the last digit, as the caller's loop steps past it.
      i += digits;
      value += static_cast<char16_t>(point);
      return;
    }
    default:
      value += c;
  }
}

// The escapes both kinds of text share; `atStart` for the value's first character.
bool appendSharedEscape(Text& text, char16_t c, bool atStart) {
  switch (c) {
    case u'\\':
      text += u"\\\\";
      return true;
    case u'&':
      text += u"&amp;";
      return true;
    case u'<':
      text += u"&lt;";
      return true;
    case u'>':
      text += u"&gt;";
      return true;
    case u'\n':
      text += u"\\n";
      return true;
    case u'\t':
      text += u"\\t";
      return true;
    case u'@':
    case u'?':
      // Elsewhere in the value these two are ordinary characters, so the caller writes them as
      // they are.
      if (!atStart) return false;
      text += u'\\';
      text += c;
      return true;
    default:
      return false;
  }
}

// A blank the compiler would drop or merge: first, last, or after another.
bool blankWouldShrink(TextView value, std::size_t i) {
  // Of two blanks between letters the first stays plain and the second is escaped. The test for i
  // == 0 comes first and guards the look at i - 1.
  return value[i] == u' ' && (i == 0 || i + 1 == value.size() || value[i - 1] == u' ');
}

}  // namespace

Text stringResourceText(TextView value) {
  Text text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char16_t c = value[i];
    if (appendSharedEscape(text, c, i == 0)) continue;
    if (c == u'\'' || c == u'"') {
      text += u'\\';
      text += c;
    } else if (blankWouldShrink(value, i) || c == u'\r') {
      // All four digits are written, so a following letter such as 'b' is not read as part of the
      // escape.
      text += c == u' ' ? u"\\u0020" : u"\\u000d";
    } else {
      text += c;
    }
  }
  return text;
}

Text stringResourceValueOf(TextView content) {
  const Text text = xmlCharacters(content);
  Text value;
  bool quoted = false;
  bool pendingBlank = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (!quoted && isBlank(c)) {
      // The blank is only noted here and written once another character follows, which is why a
      // trailing run disappears. An escaped blank goes through appendEscape and is kept.
      pendingBlank = true;
      continue;
    }
    // A run of blanks outside quotes is one blank, none at the start.
    if (pendingBlank && !value.empty()) value += u' ';
    pendingBlank = false;
    if (c == u'"') {
      quoted = !quoted;
    } else if (c == u'\\') {
      appendEscape(value, text, i);
    } else {
      value += c;
    }
  }
  return value;
}

Text manifestAttributeText(TextView value) {
  Text text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char16_t c = value[i];
    if (appendSharedEscape(text, c, i == 0)) continue;
    if (c == u'"') {
      // The attribute stands between double quotes, so a quote is written as an XML reference; an
      // apostrophe needs no escape here.
      text += u"&quot;";
    } else if (blankWouldShrink(value, i) || c == u'\r') {
      text += c == u' ' ? u"\\u0020" : u"\\u000d";
    } else {
      text += c;
    }
  }
  return text;
}

// Unlike the string reader, this one keeps blanks and quotes as they stand.
Text manifestAttributeValueOf(TextView written) {
  const Text text = xmlCharacters(written);
  Text value;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\') {
      appendEscape(value, text, i);
    } else {
      value += text[i];
    }
  }
  return value;
}

}  // namespace pendrok
