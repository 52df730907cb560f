#include "settings/RewritableText.h"

#include "platform/CodePages.h"
#include "platform/Files.h"

namespace pendrok {

std::optional<Text> readTextForRewrite(const Text& path) {
  if (path.empty()) return std::nullopt;
  std::optional<Bytes> bytes = platform::readWholeFile(path);
  if (!bytes || bytes->find('\0') != Bytes::npos) return std::nullopt;
  return platform::decodeUtf8(*bytes);
}

}  // namespace pendrok
