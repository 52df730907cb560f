#include "settings/RewritableText.h"

#include "platform/CodePages.h"
#include "platform/Files.h"

namespace pendrok {

std::optional<Text> readTextForRewrite(const Text& path) {
  if (path.empty()) return std::nullopt;
  std::optional<Bytes> bytes = platform::readWholeFile(path);
  if (!bytes || bytes->find('\0') != Bytes::npos) return std::nullopt;
  Text text = platform::decodeUtf8(*bytes);
  // Bytes that are not UTF-8 would come back as U+FFFD, changing the file
  // far from the text that is replaced.
  if (platform::encodeUtf8(text) != *bytes) return std::nullopt;
  return text;
}

}  // namespace pendrok
