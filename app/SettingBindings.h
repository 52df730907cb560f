// Where the form shows each setting of the settings table, and which button
// runs each change (and, for a file, which picker chooses it and what taking
// a chosen or dropped file does). The event map, the settings shown, the
// drop targets and the controls a job disables all follow these two tables,
// which are checked against the settings table when the program is built.
#pragma once

#include <array>

#include "app/MainForm.h"
#include "settings/SettingsTable.h"

namespace pendrok {

struct SettingBinding {
  Setting setting;
  ui::Handle MainForm::*box;  // the edit box, or the picture box of a picture
};
// In the order of Setting.
const std::array<SettingBinding, kSettingCount>& settingBindings();
ui::Handle MainForm::*boxOf(Setting setting);

struct ChangeBinding {
  SettingChange change;           // what its button runs (MainForm::runChange)
  ui::Handle MainForm::*button;   // its "改" button
  ui::Handle MainForm::*picker;   // the picker of its file; null for typed values
  MainForm::PathTaker take;       // what choosing or dropping its file does; null for typed values
};
// In the order of SettingChange.
const std::array<ChangeBinding, kSettingChangeCount>& changeBindings();

}  // namespace pendrok
