// Log texts whose failure lines name causes that a test does not spell out:
// in a pattern, each "…" stands for one cause, any text within its line.
#pragma once

#include <string>

#include "platform/Text.h"

namespace pendrok::test {

// Whether `logged` is `pattern` with each "…" replaced by a non-empty text
// that holds no line break.
inline bool matchesLog(const Text& logged, const Text& pattern) {
  std::size_t at = 0;  // in `logged`
  std::size_t from = 0;  // in `pattern`
  bool first = true;
  for (;;) {
    const std::size_t gap = pattern.find(u'…', from);
    const Text part = pattern.substr(from, gap == Text::npos ? Text::npos : gap - from);
    if (first) {
      if (logged.compare(0, part.size(), part) != 0) return false;
      at = part.size();
      first = false;
    } else {
      // The cause runs to the next part; the last part ends the log.
      const std::size_t next = gap == Text::npos ? (logged.size() >= part.size() ? logged.size() - part.size() : Text::npos)
                                                 : logged.find(part, at + 1);
      if (next == Text::npos || next <= at || logged.compare(next, part.size(), part) != 0) return false;
      const Text cause = logged.substr(at, next - at);
      if (cause.find_first_of(u"\r\n") != Text::npos) return false;
      at = next + part.size();
    }
    if (gap == Text::npos) return at == logged.size();
    from = gap + 1;
  }
}

// How often `needle` occurs in `text`.
inline int occurrences(const Text& text, const Text& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != Text::npos; at = text.find(needle, at + needle.size())) ++count;
  return count;
}

}  // namespace pendrok::test
