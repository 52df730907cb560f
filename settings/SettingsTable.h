// The thirteen settings of a client, in one table: the key under which the
// command line and its change files name each, the word the log uses for it,
// and the change that writes it. The settings reader's value, the change-file
// keys, `show`, the JSON output and the form's bindings all follow this table.
//
// A new setting is one row here, one change function (SettingChanges.h,
// called for its change in ChangeSet.cpp) and one binding in the form
// (app/SettingBindings.h).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/Text.h"

namespace pendrok {

// In the order in which they are shown and printed.
enum class Setting {
  AppName,
  Version,
  PackageName,
  HotUpdateIp,
  Port,
  BackupIp,
  PatchAddress,
  BackupAddress,
  RegistrationAddress,
  SdkDomain,
  Icon,
  Background,
  LoginVideo,
};
inline constexpr std::size_t kSettingCount = 13;

// The changes, in the order a change file applies them. Two of them write two
// settings at once (the name with the package, the server with its port).
enum class SettingChange {
  Identity,
  HotUpdateServer,
  PatchAddress,
  BackupIp,
  BackupAddress,
  Version,
  SdkDomain,
  RegistrationAddress,
  Icon,
  Background,
  LoginVideo,
};
inline constexpr std::size_t kSettingChangeCount = 11;

// What a setting's value is.
enum class SettingKind {
  Text,     // a value typed into a box
  Picture,  // a PNG file copied into the project
  Video,    // an MP4 file copied into the project
};

struct SettingInfo {
  Setting setting;
  std::string_view key;  // "appName", "hotUpdateIp", ...
  TextView word;         // as the log names it: "应用名字", "热更ip", ...
  SettingChange change;
  SettingKind kind;
};

// Every setting, in the order of Setting.
const std::array<SettingInfo, kSettingCount>& settingsTable();
const SettingInfo& settingInfo(Setting setting);
// The setting of a key, matched exactly; nullopt for none.
std::optional<Setting> settingForKey(std::string_view key);

}  // namespace pendrok
