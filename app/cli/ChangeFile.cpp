#include "app/cli/ChangeFile.h"

#include <algorithm>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "settings/IniProfile.h"

namespace pendrok::cli {

const std::vector<std::string> kChangeKeys = {
    "appName",  "packageName",   "hotUpdateIp", "port",      "patchAddress",
    "backupIp", "backupAddress", "version",     "sdkDomain", "registrationAddress",
    "icon",     "background",    "loginVideo"};

namespace {

constexpr char16_t kSection[] = u"rebrand";
constexpr std::string_view kSectionHeader = "[rebrand]";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool sameKeyIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// The setting a key of the file names, spelled as in kChangeKeys; nullopt for none.
std::optional<std::string> settingKey(std::string_view written) {
  for (const std::string& key : kChangeKeys) {
    if (sameKeyIgnoringCase(key, written)) return key;
  }
  return std::nullopt;
}

bool isSeparator(char16_t unit) {
  return unit == platform::kPathSeparator || (platform::kPathSeparator == u'\\' && unit == u'/');
}

bool isAbsolutePath(TextView path) {
  if (!path.empty() && isSeparator(path.front())) return true;
  // A drive letter on Windows, such as D: or D:\.
  return platform::kPathSeparator == u'\\' && path.size() >= 2 && path[1] == u':';
}

// The directory part of a path with its last separator, or empty text.
Text directoryPart(const Text& path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (isSeparator(path[i - 1])) return path.substr(0, i);
  }
  return {};
}

// A file named by the change file: a relative name is taken from the change
// file's directory.
Text resolvedFileName(const Text& changeFilePath, const Text& name) {
  return isAbsolutePath(name) ? name : directoryPart(changeFilePath) + name;
}

}  // namespace

bool namesAFile(std::string_view key) {
  return key == "icon" || key == "background" || key == "loginVideo";
}

std::optional<std::vector<Change>> readChangeFile(const Text& path, std::string* error) {
  std::optional<Bytes> bytes = platform::readWholeFile(path);
  if (!bytes) {
    *error = "cannot read the change file " + platform::encodeUtf8(path);
    return std::nullopt;
  }
  BytesView content = *bytes;
  if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
  const Text text = platform::decodeUtf8(content);
  // A file in another encoding would put garbled names into the client.
  if (platform::encodeUtf8(text) != content) {
    *error = "the change file is not UTF-8 text";
    return std::nullopt;
  }

  std::vector<Change> changes;
  for (const auto& [written, value] : iniSectionEntries(text, kSection)) {
    const std::string writtenKey = platform::encodeUtf8(written);
    std::optional<std::string> key = settingKey(writtenKey);
    if (!key) {
      *error = "unknown key in " + std::string(kSectionHeader) + ": " + writtenKey;
      return std::nullopt;
    }
    if (!namesAFile(*key)) {
      changes.push_back({std::move(*key), value});
    } else if (value.empty()) {
      *error = *key + " in " + std::string(kSectionHeader) + " needs a file name";
      return std::nullopt;
    } else {
      changes.push_back({std::move(*key), resolvedFileName(path, value)});
    }
  }
  if (changes.empty()) {
    *error = "the change file has no entry in its " + std::string(kSectionHeader) + " section";
    return std::nullopt;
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
