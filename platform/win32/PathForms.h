// Forms of Windows paths that more than one part of the platform layer tells apart.
#pragma once

#include "platform/Text.h"

namespace pendrok::platform::win32 {

inline bool isPathSeparator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

// "X:" at the start, X a letter A-Z in either case.
inline bool startsWithDrive(TextView path) {
  if (path.size() < 2 || path[1] != u':') return false;
  const char16_t letter = path[0];
  return (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
}

}  // namespace pendrok::platform::win32
