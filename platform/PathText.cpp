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

Text joinedPath(const Text& directory, TextView name) {
  Text path = withoutTrailingSeparator(directory);
  path += kPathSeparator;
  path += name;
  return path;
}

bool hasExtension(TextView path, TextView lowerExtension) {
  const std::size_t lastSeparator = path.find_last_of(Text{kPathSeparator, u'/'});
  const std::size_t nameStart = lastSeparator == TextView::npos ? 0 : lastSeparator + 1;
  if (path.size() - nameStart <= lowerExtension.size()) return false;
  const std::size_t start = path.size() - lowerExtension.size();
  for (std::size_t i = 0; i < lowerExtension.size(); ++i) {
    if (asciiLower(path[start + i]) != lowerExtension[i]) return false;
  }
  return true;
}

}  // namespace pendrok::platform
