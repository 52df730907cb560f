#include "app/cli/ChangeFile.h"

#include <algorithm>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "settings/IniProfile.h"

namespace pendrok::cli {

const std::vector<std::string> kChangeKeys = {
    "appName",     "packageName", "hotUpdateIp",   "port",
    "patchAddress", "backupIp",   "backupAddress", "version",
    "sdkDomain",   "registrationAddress", "icon",  "background", "loginVideo"};

std::optional<std::vector<Change>> readChangeFile(const Text& path, std::string* error) {
  std::optional<Bytes> bytes = platform::readWholeFile(path);
  if (!bytes) {
    *error = "cannot read the change file";
    return std::nullopt;
  }
  BytesView content = *bytes;
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);

  std::vector<Change> changes;
  for (const auto& [key, value] : iniSectionEntries(platform::decodeUtf8(content), u"rebrand")) {
    std::string name = platform::encodeUtf8(key);
    if (std::find(kChangeKeys.begin(), kChangeKeys.end(), name) == kChangeKeys.end()) {
      *error = "unknown key in [rebrand]: " + name;
      return std::nullopt;
    }
    changes.push_back({std::move(name), value});
  }
  return changes;
}

std::optional<Text> valueOf(const std::vector<Change>& changes, std::string_view key) {
  for (const Change& change : changes) {
    if (change.key == key) return change.value;
  }
  return std::nullopt;
}

}  // namespace pendrok::cli
