/*
 * Gives access to the compile-time settings table as a whole, by setting and by key.
 */
#include "settings/SettingsTable.h"

namespace pendrok {

const std::array<SettingInfo, kSettingCount>& settingsTable() { return kSettingsTable; }

// Direct indexing relies on row i being Setting i, which the header's static_assert checks.
const SettingInfo& settingInfo(Setting setting) { return settingsTable()[static_cast<std::size_t>(setting)]; }

std::optional<Setting> settingForKey(std::string_view key) {
  for (const SettingInfo& info : settingsTable()) {
    if (info.key == key) return info.setting;
  }
  return std::nullopt;
}

}  // namespace pendrok
