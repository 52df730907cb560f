// INI values read and written the way the Windows profile functions do it,
// implemented here so that every platform behaves alike.
//
// A document is split into lines at LF (a CR before it belongs to the line
// end). Reads look at the decoded text of each line; a write is one splice
// into the document's own units (bytes of an 8-bit file, UTF-16 units of a
// UTF-16 file or of text in memory), so every byte outside the splice stays
// exactly as it was, even bytes that would not survive a decode and re-encode.
// Everything here is stateless and may run on any thread.
#include "settings/IniProfile.h"

#include <optional>
#include <string_view>
#include <vector>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "settings/FileAccess.h"

namespace pendrok {

namespace {

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

TextView trimmed(TextView text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

char16_t asciiLower(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// Section and key names match after trimming, without regard to ASCII case.
bool sameName(TextView stored, TextView wanted) {
  stored = trimmed(stored);
  wanted = trimmed(wanted);
  if (stored.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (asciiLower(stored[i]) != asciiLower(wanted[i])) return false;
  }
  return true;
}

// What one line of an INI document says.
struct LineMeaning {
  enum Kind { Other, Section, Entry } kind = Other;  // Other: blank, comment or stray text
  TextView name;   // the section's or the key's name, trimmed
  TextView value;  // an entry's value, trimmed
};

LineMeaning meaningOf(TextView line) {
  const TextView content = trimmed(line);
  if (content.empty() || content.front() == u';' || content.front() == u'#') return {};
  if (content.front() == u'[') {
    const auto close = content.rfind(u']');
    if (close == TextView::npos) return {};
    return {LineMeaning::Section, trimmed(content.substr(1, close - 1)), {}};
  }
  const auto equals = content.find(u'=');
  if (equals == TextView::npos) return {};
  return {LineMeaning::Entry, trimmed(content.substr(0, equals)),
          trimmed(content.substr(equals + 1))};
}

// The value as a reader returns it: one pair of enclosing quotes dropped,
// cut to the longest value a reader returns.
Text readerValue(TextView value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return Text(value.substr(0, kIniValueLimit));
}

// One line of a document, positions counted in the document's own units.
struct IniLine {
  std::size_t begin = 0;       // first unit of the line
  std::size_t textEnd = 0;     // end of its text, line end excluded
  std::size_t end = 0;         // after its line end
  std::size_t valueBegin = 0;  // an entry's value: after the first '=' and the blanks after it
  Text text;                   // the line's text, decoded
  bool hasLineEnd() const { return end > textEnd; }
};

struct IniLayout {
  std::vector<IniLine> lines;
  std::size_t size = 0;  // units in the document
  Text lineEnd;          // the document's own line end; CR LF when it has none
};

// A leading byte-order mark stays where it is, outside every line.
std::size_t byteOrderMarkLength(std::string_view document) {
  return document.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}
std::size_t byteOrderMarkLength(std::u16string_view document) {
  return document.starts_with(u'\xFEFF') ? 1 : 0;
}

// Splits a document into lines. '=', LF, CR, blanks and tabs are ASCII and
// are never part of a multi-byte character of an ANSI code page or UTF-8, so
// they are found in the raw units; only whole line texts are decoded.
template <class Unit, class Decode>
IniLayout layoutOf(std::basic_string_view<Unit> document, Decode decode) {
  IniLayout layout;
  layout.size = document.size();
  for (std::size_t begin = byteOrderMarkLength(document); begin < document.size();) {
    IniLine line;
    line.begin = begin;
    const auto lineFeed = document.find(Unit('\n'), begin);
    line.end = lineFeed == document.npos ? document.size() : lineFeed + 1;
    line.textEnd = lineFeed == document.npos ? document.size() : lineFeed;
    if (lineFeed != document.npos && lineFeed > begin && document[lineFeed - 1] == Unit('\r')) {
      --line.textEnd;
    }
    if (layout.lineEnd.empty() && line.hasLineEnd()) {
      layout.lineEnd = line.end - line.textEnd == 2 ? u"\r\n" : u"\n";
    }
    const auto lineUnits = document.substr(begin, line.textEnd - begin);
    if (const auto equals = lineUnits.find(Unit('=')); equals != lineUnits.npos) {
      line.valueBegin = begin + equals + 1;
      while (line.valueBegin < line.textEnd &&
             (document[line.valueBegin] == Unit(' ') || document[line.valueBegin] == Unit('\t'))) {
        ++line.valueBegin;
      }
    }
    line.text = decode(lineUnits);
    layout.lines.push_back(std::move(line));
    begin = layout.lines.back().end;
  }
  if (layout.lineEnd.empty()) layout.lineEnd = u"\r\n";
  return layout;
}

IniLayout layoutOfText(TextView document) {
  return layoutOf(document, [](TextView line) { return Text(line); });
}

// Index of the first header line of the section; nullopt when it is missing.
std::optional<std::size_t> findSection(const IniLayout& layout, TextView section) {
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const LineMeaning meaning = meaningOf(layout.lines[i].text);
    if (meaning.kind == LineMeaning::Section && sameName(meaning.name, section)) return i;
  }
  return std::nullopt;
}

// The section's lines after its header: [header + 1, the next header).
std::size_t sectionEnd(const IniLayout& layout, std::size_t header) {
  std::size_t i = header + 1;
  while (i < layout.lines.size() && meaningOf(layout.lines[i].text).kind != LineMeaning::Section) {
    ++i;
  }
  return i;
}

std::optional<std::size_t> findEntry(const IniLayout& layout, TextView section, TextView key) {
  const auto header = findSection(layout, section);
  if (!header) return std::nullopt;
  for (std::size_t i = *header + 1, end = sectionEnd(layout, *header); i < end; ++i) {
    const LineMeaning meaning = meaningOf(layout.lines[i].text);
    if (meaning.kind == LineMeaning::Entry && sameName(meaning.name, key)) return i;
  }
  return std::nullopt;
}

Text valueIn(const IniLayout& layout, TextView section, TextView key) {
  if (section.empty() || key.empty()) return {};
  const auto entry = findEntry(layout, section, key);
  return entry ? readerValue(meaningOf(layout.lines[*entry].text).value) : Text();
}

// A write as one change of the document: `removed` units at `position` give
// way to `inserted`.
struct IniSplice {
  std::size_t position = 0;
  std::size_t removed = 0;
  Text inserted;
};

Text entryLine(TextView key, TextView value) {
  Text line(key);
  line += u'=';
  line += value;
  return line;
}

// The key's line gets the new value; any other line stays as it was.
IniSplice spliceForValue(const IniLayout& layout, TextView section, TextView key,
                         TextView value) {
  const auto header = findSection(layout, section);
  if (!header) {
    // A new section at the end, set apart from what precedes it by a blank line.
    Text addition;
    if (!layout.lines.empty()) {
      const IniLine& last = layout.lines.back();
      if (!last.hasLineEnd()) addition += layout.lineEnd;
      if (!trimmed(last.text).empty()) addition += layout.lineEnd;
    }
    addition += u'[';
    addition += section;
    addition += u']';
    addition += layout.lineEnd;
    addition += entryLine(key, value);
    addition += layout.lineEnd;
    return {layout.size, 0, std::move(addition)};
  }
  std::size_t lastEntry = *header;
  for (std::size_t i = *header + 1, end = sectionEnd(layout, *header); i < end; ++i) {
    const LineMeaning meaning = meaningOf(layout.lines[i].text);
    if (meaning.kind != LineMeaning::Entry) continue;
    if (sameName(meaning.name, key)) {
      const IniLine& line = layout.lines[i];
      return {line.valueBegin, line.textEnd - line.valueBegin, Text(value)};
    }
    lastEntry = i;
  }
  // A new key after the section's last key (or right after its header).
  const IniLine& after = layout.lines[lastEntry];
  if (after.hasLineEnd()) return {after.end, 0, entryLine(key, value) + layout.lineEnd};
  return {after.end, 0, layout.lineEnd + entryLine(key, value)};
}

bool holdsLineBreakOrZero(TextView text) {
  return text.find_first_of(TextView(u"\r\n\0", 3)) != TextView::npos;
}

// A key line that begins like a comment or a section header would not be read
// as an entry: one that begins with '[' and holds a ']' would even open a new
// section and take the lines after it along.
bool startsLikeOtherLine(TextView key) {
  const TextView name = trimmed(key);
  return !name.empty() && (name.front() == u';' || name.front() == u'#' || name.front() == u'[');
}

// A write that would not read back as the same section, key and value (or
// would break the lines around it) is refused.
bool isWritableEntry(TextView section, TextView key, TextView value) {
  return !trimmed(section).empty() && !trimmed(key).empty() && !holdsLineBreakOrZero(section) &&
         !holdsLineBreakOrZero(key) && !holdsLineBreakOrZero(value) &&
         section.find(u']') == TextView::npos && key.find(u'=') == TextView::npos &&
         !startsLikeOtherLine(key);
}

// The on-disk form of an INI file: 8-bit (the ANSI code page, or UTF-8 after
// its byte-order mark) or UTF-16 LE after its byte-order mark.
enum class IniEncoding { Ansi, Utf8, Utf16Le };

IniEncoding encodingOf(BytesView bytes) {
  if (bytes.starts_with("\xFF\xFE")) return IniEncoding::Utf16Le;
  if (bytes.starts_with("\xEF\xBB\xBF")) return IniEncoding::Utf8;
  return IniEncoding::Ansi;
}

// UTF-16 LE bytes as units, byte-order mark included; an odd last byte is
// not a unit and is carried along unchanged by the caller.
Text unitsOfUtf16Le(BytesView bytes) {
  Text units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return units;
}

Bytes utf16LeBytesOf(TextView units) {
  Bytes bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

IniLayout layoutOf8Bit(BytesView bytes, IniEncoding encoding) {
  return encoding == IniEncoding::Utf8 ? layoutOf(bytes, platform::decodeUtf8)
                                       : layoutOf(bytes, platform::decodeAnsi);
}

// Whether a name written in the file's encoding reads back as the same name.
// One that does not could never be found again: each write would add it anew.
bool survivesEncoding(IniEncoding encoding, TextView name) {
  switch (encoding) {
    case IniEncoding::Utf16Le:
      return true;
    case IniEncoding::Utf8:
      return platform::decodeUtf8(platform::encodeUtf8(name)) == name;
    case IniEncoding::Ansi:
      return platform::decodeAnsi(platform::encodeAnsi(name)) == name;
  }
  return false;
}

Text valueInFile(BytesView bytes, TextView section, TextView key) {
  const IniEncoding encoding = encodingOf(bytes);
  if (encoding == IniEncoding::Utf16Le) return iniValueIn(unitsOfUtf16Le(bytes), section, key);
  return valueIn(layoutOf8Bit(bytes, encoding), section, key);
}

Bytes fileWithValue(Bytes bytes, TextView section, TextView key, TextView value) {
  const IniEncoding encoding = encodingOf(bytes);
  if (encoding == IniEncoding::Utf16Le) {
    const Bytes oddLastByte = bytes.size() % 2 ? bytes.substr(bytes.size() - 1) : Bytes();
    return utf16LeBytesOf(iniTextWithValue(unitsOfUtf16Le(bytes), section, key, value)) +
           oddLastByte;
  }
  const IniSplice splice = spliceForValue(layoutOf8Bit(bytes, encoding), section, key, value);
  const Bytes inserted = encoding == IniEncoding::Utf8 ? platform::encodeUtf8(splice.inserted)
                                                       : platform::encodeAnsi(splice.inserted);
  bytes.replace(splice.position, splice.removed, inserted);
  return bytes;
}

}  // namespace

Text iniValueIn(TextView iniText, TextView section, TextView key) {
  return valueIn(layoutOfText(iniText), section, key);
}

Text iniTextWithValue(TextView iniText, TextView section, TextView key, TextView value) {
  Text result(iniText);
  if (!isWritableEntry(section, key, value)) return result;
  const IniSplice splice = spliceForValue(layoutOfText(iniText), section, key, value);
  result.replace(splice.position, splice.removed, splice.inserted);
  return result;
}

std::vector<std::pair<Text, Text>> iniSectionEntries(TextView iniText, TextView section) {
  std::vector<std::pair<Text, Text>> entries;
  const IniLayout layout = layoutOfText(iniText);
  const auto header = findSection(layout, section);
  if (!header) return entries;
  for (std::size_t i = *header + 1, end = sectionEnd(layout, *header); i < end; ++i) {
    const LineMeaning meaning = meaningOf(layout.lines[i].text);
    if (meaning.kind == LineMeaning::Entry) {
      entries.emplace_back(Text(meaning.name), readerValue(meaning.value));
    }
  }
  return entries;
}

Text iniReadString(const Text& path, TextView section, TextView key) {
  if (path.empty() || section.empty() || key.empty()) return {};
  return valueInFile(readFileBytes(path), section, key);
}

bool iniWriteString(const Text& path, TextView section, TextView key, TextView value) {
  if (path.empty() || !isWritableEntry(section, key, value)) return false;
  std::optional<Bytes> existing = platform::readWholeFile(path);
  // A file that exists but cannot be read is never replaced by a new one.
  if (!existing && platform::pathExists(path)) return false;
  Bytes content = existing.value_or(Bytes());
  const IniEncoding encoding = encodingOf(content);
  if (!survivesEncoding(encoding, section) || !survivesEncoding(encoding, key)) return false;
  return writeFileBytes(path, fileWithValue(std::move(content), section, key, value));
}

}  // namespace pendrok
