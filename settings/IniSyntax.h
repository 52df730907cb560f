// The rules of an INI document shared by the text operations in IniProfile.h
// and by IniFile: how a document splits into lines, what each line says, what
// a reader returns for a key, which writes are refused, and the one splice by
// which an accepted write changes the document. Internal to settings/.
//
// A document is split into lines at LF (a CR before it belongs to the line
// end). Reads look at the decoded text of each line; a write is one splice
// into the document's own units (bytes of an 8-bit file, UTF-16 units of a
// UTF-16 file or of text in memory), so every unit outside the splice stays
// exactly as it was, even bytes that would not survive a decode and re-encode.
// Everything here is stateless and may run on any thread.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/Text.h"

namespace pendrok::ini {

// What one line says. Other: a blank line, a comment or stray text.
enum class LineKind : unsigned char { Other, Section, Entry };

// One line of a document, positions counted in the document's own units. The
// line is decoded and its meaning found once, when the layout is built.
struct Line {
  std::size_t begin = 0;       // first unit of the line
  std::size_t textEnd = 0;     // end of its text, line end excluded
  std::size_t end = 0;         // after its line end
  std::size_t valueBegin = 0;  // an entry's value: after the first '=' and the blanks after it
  Text text;                   // the line's text, decoded
  LineKind kind = LineKind::Other;
  // The section's or the key's name, and an entry's value, trimmed: where
  // they lie in `text`.
  std::size_t nameAt = 0, nameSize = 0, valueAt = 0, valueSize = 0;

  bool hasLineEnd() const { return end > textEnd; }
  TextView name() const { return TextView(text).substr(nameAt, nameSize); }
  TextView value() const { return TextView(text).substr(valueAt, valueSize); }
};

struct Layout {
  std::vector<Line> lines;
  std::size_t size = 0;  // units in the document
  Text lineEnd;          // the document's own line end; CR LF when it has none
};

// The layout of text in memory, of an 8-bit document in the ANSI code page
// and of one in UTF-8. A leading byte-order mark stays outside every line.
Layout layoutOfText(TextView document);
Layout layoutOfAnsi(BytesView document);
Layout layoutOfUtf8(BytesView document);

// The value a reader returns: empty when the section or the key is empty or
// missing; cut to kIniValueLimit units.
Text valueIn(const Layout& layout, TextView section, TextView key);

// Every entry of the section, in order, as key and value (as valueIn gives it).
std::vector<std::pair<Text, Text>> sectionEntries(const Layout& layout, TextView section);

// A write that would not read back as the same section, key and value (or
// would break the lines around it) is refused.
bool isWritableEntry(TextView section, TextView key, TextView value);

// An accepted write as one change of the document: `removed` units at
// `position` give way to `inserted`, still to be encoded in the document's
// own units.
struct Splice {
  std::size_t position = 0;
  std::size_t removed = 0;
  Text inserted;
};

// The key's line gets the new value; a missing key is added after its
// section's last key, a missing section at the end of the document.
Splice spliceForValue(const Layout& layout, TextView section, TextView key, TextView value);

}  // namespace pendrok::ini
