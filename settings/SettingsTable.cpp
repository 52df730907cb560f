#include "settings/SettingsTable.h"

namespace pendrok {

const std::array<SettingInfo, kSettingCount>& settingsTable() {
  using enum SettingChange;
  static const std::array<SettingInfo, kSettingCount> table = {{
      {Setting::AppName, "appName", u"应用名字", Identity, SettingKind::Text},
      {Setting::Version, "version", u"版本号", Version, SettingKind::Text},
      {Setting::PackageName, "packageName", u"应用包", Identity, SettingKind::Text},
      {Setting::HotUpdateIp, "hotUpdateIp", u"热更ip", HotUpdateServer, SettingKind::Text},
      {Setting::Port, "port", u"热更端口", HotUpdateServer, SettingKind::Text},
      {Setting::BackupIp, "backupIp", u"备用热更IP", BackupIp, SettingKind::Text},
      {Setting::PatchAddress, "patchAddress", u"补丁地址", PatchAddress, SettingKind::Text},
      {Setting::BackupAddress, "backupAddress", u"备用补丁地址", BackupAddress, SettingKind::Text},
      {Setting::RegistrationAddress, "registrationAddress", u"注册地址", RegistrationAddress,
       SettingKind::Text},
      {Setting::SdkDomain, "sdkDomain", u"SDK域名", SdkDomain, SettingKind::Text},
      {Setting::Icon, "icon", u"图标", Icon, SettingKind::Picture},
      {Setting::Background, "background", u"背景", Background, SettingKind::Picture},
      {Setting::LoginVideo, "loginVideo", u"背景视频", LoginVideo, SettingKind::Video},
  }};
  return table;
}

const SettingInfo& settingInfo(Setting setting) { return settingsTable()[static_cast<std::size_t>(setting)]; }

std::optional<Setting> settingForKey(std::string_view key) {
  for (const SettingInfo& info : settingsTable()) {
    if (info.key == key) return info.setting;
  }
  return std::nullopt;
}

}  // namespace pendrok
