#include "road/batch/ChangeFile.h"

#include <algorithm>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "settings/IniProfile.h"
#include "settings/PictureFile.h"
#include "settings/PortNumber.h"
#include "settings/SettingsTable.h"

namespace pendrok {

namespace {
// The settings table's keys in the order of their changes (a change's own
// settings in the table's order).
std::vector<std::string> keysInChangeOrder() {
  std::vector<std::string> keys;
  for (std::size_t change = 0; change < kSettingChangeCount; ++change) {
    for (const SettingInfo& info : settingsTable()) {
      if (static_cast<std::size_t>(info.change) == change) keys.emplace_back(info.key);
    }
  }
  return keys;
}
}  // namespace

const std::vector<std::string> kChangeKeys = keysInChangeOrder();

namespace {

constexpr char16_t kSection[] = u"rebrand";
constexpr std::string_view kSectionHeader = "[rebrand]";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool sameKeyIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return asciiLower(static_cast<unsigned char>(x)) == asciiLower(static_cast<unsigned char>(y));
  });
}

// The setting a key of the file names, spelled as in kChangeKeys; nullopt for none.
std::optional<std::string> settingKey(std::string_view written) {
  for (const std::string& key : kChangeKeys) {
    if (sameKeyIgnoringCase(key, written)) return key;
  }
  return std::nullopt;
}

bool isAbsolutePath(TextView path) {
  if (!path.empty() && platform::isPathSeparator(path.front())) return true;
  // A drive letter on Windows, such as D: or D:\.
  return platform::kPathSeparator == u'\\' && path.size() >= 2 && path[1] == u':';
}

// A file named by the change file: a relative name is taken from the change
// file's directory.
Text resolvedFileName(const Text& changeFilePath, const Text& name) {
  return isAbsolutePath(name) ? name : platform::directoryPart(changeFilePath) + name;
}

}  // namespace

bool namesAFile(std::string_view key) {
  const std::optional<Setting> setting = settingForKey(key);
  return setting && settingInfo(*setting).kind != SettingKind::Text;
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
  // Every refusal begins with the file's name: a batch reads many.
  auto refuse = [&](const std::string& reason) {
    *error = platform::encodeUtf8(path) + ": " + reason;
    return std::nullopt;
  };
  // A file in another encoding would put garbled names into the client.
  if (platform::encodeUtf8(text) != content) return refuse("the change file is not UTF-8 text");

  std::vector<Change> changes;
  for (const auto& [written, value] : iniSectionEntries(text, kSection)) {
    const std::string writtenKey = platform::encodeUtf8(written);
    std::optional<std::string> key = settingKey(writtenKey);
    if (!key) return refuse("unknown key in " + std::string(kSectionHeader) + ": " + writtenKey);
    if (!namesAFile(*key)) {
      changes.push_back({std::move(*key), value});
    } else if (value.empty()) {
      return refuse(*key + " in " + std::string(kSectionHeader) + " needs a file name");
    } else {
      Text file = resolvedFileName(path, value);
      // A picture that is none would fail only at the end of the work.
      const std::optional<Setting> setting = settingForKey(*key);
      if (settingInfo(*setting).kind == SettingKind::Picture && platform::isFile(file) && !isPicture(file)) {
        *error = *key + " in " + std::string(kSectionHeader) + ": " + platform::encodeUtf8(file) +
                 " is not a picture (PNG, JPEG or WebP)";
        return std::nullopt;
      }
      changes.push_back({std::move(*key), std::move(file)});
    }
  }
  if (changes.empty()) return refuse("the change file has no entry in its " + std::string(kSectionHeader) + " section");
  // An empty label shows no name, and the old name would be cut from every text.
  if (const std::optional<Text> name = valueOf(changes, settingInfo(Setting::AppName).key); name && name->empty()) {
    return refuse(std::string(settingInfo(Setting::AppName).key) + " in " + std::string(kSectionHeader) +
                  " is empty: the application needs a name");
  }
  // A client cannot connect to a port that is no port.
  if (const std::optional<Text> port = valueOf(changes, settingInfo(Setting::Port).key); port && !isValidPort(*port)) {
    return refuse(std::string(settingInfo(Setting::Port).key) + " in " + std::string(kSectionHeader) +
                  " must be a number from 1 to 65535: " + platform::encodeUtf8(*port));
  }
  return changes;
}

std::optional<Text> valueOf(const std::vector<Change>& changes, std::string_view key) {
  for (const Change& change : changes) {
    if (change.key == key) return change.value;
  }
  return std::nullopt;
}

ChangeSet asChangeSet(const std::vector<Change>& changes) {
  ChangeSet set;
  for (const Change& change : changes) {
    const std::optional<Setting> setting = settingForKey(change.key);
    if (setting && !set.asked(*setting)) set.ask(*setting, change.value);
  }
  return set;
}

}  // namespace pendrok
