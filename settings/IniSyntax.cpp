// The lines of an INI document and the writes into it, read the way the
// Windows profile functions read them, implemented here so that every
// platform behaves alike.
#include "settings/IniSyntax.h"

#include <optional>
#include <string_view>

#include "platform/CodePages.h"
#include "settings/IniProfile.h"

namespace pendrok::ini {

namespace {

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

TextView trimmed(TextView text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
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

// Finds what the line says and where its name and value lie in its text.
void findMeaning(Line& line) {
  const TextView text(line.text);
  const TextView content = trimmed(text);
  auto at = [&text](TextView part) { return static_cast<std::size_t>(part.data() - text.data()); };
  auto setName = [&](TextView name) {
    line.nameAt = at(name);
    line.nameSize = name.size();
  };
  if (content.empty() || content.front() == u';' || content.front() == u'#') return;
  if (content.front() == u'[') {
    const auto close = content.rfind(u']');
    if (close == TextView::npos) return;
    line.kind = LineKind::Section;
    setName(trimmed(content.substr(1, close - 1)));
    return;
  }
  const auto equals = content.find(u'=');
  if (equals == TextView::npos) return;
  line.kind = LineKind::Entry;
  setName(trimmed(content.substr(0, equals)));
  const TextView value = trimmed(content.substr(equals + 1));
  line.valueAt = at(value);
  line.valueSize = value.size();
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
Layout layoutOf(std::basic_string_view<Unit> document, Decode decode) {
  Layout layout;
  layout.size = document.size();
  for (std::size_t begin = byteOrderMarkLength(document); begin < document.size();) {
    Line line;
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
    findMeaning(line);
    layout.lines.push_back(std::move(line));
    begin = layout.lines.back().end;
  }
  if (layout.lineEnd.empty()) layout.lineEnd = u"\r\n";
  return layout;
}

// Index of the first header line of the section; nullopt when it is missing.
std::optional<std::size_t> findSection(const Layout& layout, TextView section) {
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const Line& line = layout.lines[i];
    if (line.kind == LineKind::Section && sameName(line.name(), section)) return i;
  }
  return std::nullopt;
}

// The section's lines after its header: [header + 1, the next header).
std::size_t sectionEnd(const Layout& layout, std::size_t header) {
  std::size_t i = header + 1;
  while (i < layout.lines.size() && layout.lines[i].kind != LineKind::Section) ++i;
  return i;
}

std::optional<std::size_t> findEntry(const Layout& layout, TextView section, TextView key) {
  const auto header = findSection(layout, section);
  if (!header) return std::nullopt;
  for (std::size_t i = *header + 1, end = sectionEnd(layout, *header); i < end; ++i) {
    const Line& line = layout.lines[i];
    if (line.kind == LineKind::Entry && sameName(line.name(), key)) return i;
  }
  return std::nullopt;
}

Text entryLine(TextView key, TextView value) {
  Text line(key);
  line += u'=';
  line += value;
  return line;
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

}  // namespace

Layout layoutOfText(TextView document) {
  return layoutOf(document, [](TextView line) { return Text(line); });
}

Layout layoutOfAnsi(BytesView document) { return layoutOf(document, platform::decodeAnsi); }

Layout layoutOfUtf8(BytesView document) { return layoutOf(document, platform::decodeUtf8); }

Text valueIn(const Layout& layout, TextView section, TextView key) {
  if (section.empty() || key.empty()) return {};
  const auto entry = findEntry(layout, section, key);
  return entry ? readerValue(layout.lines[*entry].value()) : Text();
}

std::vector<std::pair<Text, Text>> sectionEntries(const Layout& layout, TextView section) {
  std::vector<std::pair<Text, Text>> entries;
  const auto header = findSection(layout, section);
  if (!header) return entries;
  for (std::size_t i = *header + 1, end = sectionEnd(layout, *header); i < end; ++i) {
    const Line& line = layout.lines[i];
    if (line.kind == LineKind::Entry) {
      entries.emplace_back(Text(line.name()), readerValue(line.value()));
    }
  }
  return entries;
}

bool isWritableEntry(TextView section, TextView key, TextView value) {
  return !trimmed(section).empty() && !trimmed(key).empty() && !holdsLineBreakOrZero(section) &&
         !holdsLineBreakOrZero(key) && !holdsLineBreakOrZero(value) &&
         section.find(u']') == TextView::npos && key.find(u'=') == TextView::npos &&
         !startsLikeOtherLine(key);
}

Splice spliceForValue(const Layout& layout, TextView section, TextView key, TextView value) {
  const auto header = findSection(layout, section);
  if (!header) {
    // A new section at the end, set apart from what precedes it by a blank line.
    Text addition;
    if (!layout.lines.empty()) {
      const Line& last = layout.lines.back();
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
    const Line& line = layout.lines[i];
    if (line.kind != LineKind::Entry) continue;
    if (sameName(line.name(), key)) {
      return {line.valueBegin, line.textEnd - line.valueBegin, Text(value)};
    }
    lastEntry = i;
  }
  // A new key after the section's last key (or right after its header).
  const Line& after = layout.lines[lastEntry];
  if (after.hasLineEnd()) return {after.end, 0, entryLine(key, value) + layout.lineEnd};
  return {after.end, 0, layout.lineEnd + entryLine(key, value)};
}

}  // namespace pendrok::ini
