/*
 * Cuts paths by scanning text from the end; directoryPart accepts either separator.
 */
#include "platform/PathText.h"

#include "platform/Files.h"

namespace pendrok::platform {

bool isPathSeparator(char16_t unit) { return unit == kPathSeparator || unit == u'/'; }

Text directoryPart(TextView path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (isPathSeparator(path[i - 1])) return Text(path.substr(0, i));
  }
  return {};
}

Text withoutTrailingSeparator(const Text& path) {
  const std::size_t size = path.size();
  // Trims only the native separator: on POSIX "/games/" becomes "/games", while "/" and "C:/" stay
  // whole.
  if (size >= 2 && path[size - 1] == kPathSeparator && path[size - 2] != u':') {
    return path.substr(0, size - 1);
  }
  return path;
}

}  // namespace pendrok::platform
