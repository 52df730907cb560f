/*
 * Checks a package name in one walk over its segments, with ASCII comparisons that do not depend
 * on the locale.
 */
#include "settings/PackageName.h"

namespace pendrok {

namespace {
bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
}  // namespace

bool isValidPackageName(TextView name) {
  int segments = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = name.find(u'.', start);
    TextView segment = name.substr(start, dot == TextView::npos ? TextView::npos : dot - start);
    // The empty test refuses "", "a..b" and a trailing dot, and must come before front(), which
    // needs a character.
    if (segment.empty() || !isLetter(segment.front())) return false;
    for (char16_t c : segment) {
      if (!isLetter(c) && !isDigit(c) && c != u'_') return false;
    }
    ++segments;
    if (dot == TextView::npos) break;
    start = dot + 1;
  }
  return segments >= 2;
}

}  // namespace pendrok
