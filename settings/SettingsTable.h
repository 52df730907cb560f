// The thirteen settings of a client, in one table: the key under which the
// command line and its change files name each, the word the log uses for it,
// and the change that writes it. The settings reader's value, the change-file
// keys, `show`, the JSON output and the form's bindings all follow this table.
//
// A new setting is one row here (and its enumerator), its reader beside the
// row's place in the reader's table (ClientSettings.cpp), one change function
// (SettingChanges.h, called for its change in ChangeSet.cpp's switch) and one
// binding in the form (app/SettingBindings.cpp). Each of those places is
// checked when the program is built: a row out of order or missing, a setting
// without its reader, a change without its case in the switch, a binding out
// of order, missing or without its controls all stop the build.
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

// Every setting, in the order of Setting: the one list that the reader's
// output, the change files, the change set and the form's bindings follow.
inline constexpr std::array<SettingInfo, kSettingCount> kSettingsTable = {{
    {Setting::AppName, "appName", u"应用名字", SettingChange::Identity, SettingKind::Text},
    {Setting::Version, "version", u"版本号", SettingChange::Version, SettingKind::Text},
    {Setting::PackageName, "packageName", u"应用包", SettingChange::Identity, SettingKind::Text},
    {Setting::HotUpdateIp, "hotUpdateIp", u"热更ip", SettingChange::HotUpdateServer, SettingKind::Text},
    {Setting::Port, "port", u"热更端口", SettingChange::HotUpdateServer, SettingKind::Text},
    {Setting::BackupIp, "backupIp", u"备用热更IP", SettingChange::BackupIp, SettingKind::Text},
    {Setting::PatchAddress, "patchAddress", u"补丁地址", SettingChange::PatchAddress, SettingKind::Text},
    {Setting::BackupAddress, "backupAddress", u"备用补丁地址", SettingChange::BackupAddress, SettingKind::Text},
    {Setting::RegistrationAddress, "registrationAddress", u"注册地址", SettingChange::RegistrationAddress,
     SettingKind::Text},
    {Setting::SdkDomain, "sdkDomain", u"SDK域名", SettingChange::SdkDomain, SettingKind::Text},
    {Setting::Icon, "icon", u"图标", SettingChange::Icon, SettingKind::Picture},
    {Setting::Background, "background", u"背景", SettingChange::Background, SettingKind::Picture},
    {Setting::LoginVideo, "loginVideo", u"背景视频", SettingChange::LoginVideo, SettingKind::Video},
}};

// The table is complete and in order: row i is Setting i, every change
// writes at least one setting, and a change's settings are of one kind.
constexpr bool settingsTableIsWellFormed() {
  if (static_cast<std::size_t>(Setting::LoginVideo) + 1 != kSettingCount) return false;
  if (static_cast<std::size_t>(SettingChange::LoginVideo) + 1 != kSettingChangeCount) return false;
  for (std::size_t i = 0; i < kSettingCount; ++i) {
    if (kSettingsTable[i].setting != static_cast<Setting>(i) || kSettingsTable[i].key.empty()) return false;
  }
  for (std::size_t change = 0; change < kSettingChangeCount; ++change) {
    int written = 0;
    for (const SettingInfo& info : kSettingsTable) {
      if (info.change != static_cast<SettingChange>(change)) continue;
      for (const SettingInfo& other : kSettingsTable) {
        if (other.change == info.change && other.kind != info.kind) return false;
      }
      ++written;
    }
    if (written == 0) return false;
  }
  return true;
}
static_assert(settingsTableIsWellFormed(), "the settings table must list every setting once, in order");

// The kind of the settings a change writes.
constexpr SettingKind kindOf(SettingChange change) {
  for (const SettingInfo& info : kSettingsTable) {
    if (info.change == change) return info.kind;
  }
  return SettingKind::Text;
}

const std::array<SettingInfo, kSettingCount>& settingsTable();
const SettingInfo& settingInfo(Setting setting);
// The setting of a key, matched exactly; nullopt for none.
std::optional<Setting> settingForKey(std::string_view key);

}  // namespace pendrok
