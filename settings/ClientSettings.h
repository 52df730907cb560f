// The settings of one client as a value: the thirteen of the settings table,
// each as text. The icon and the background are the picture files the reader
// found in the project (their changes copy those until others are chosen):
// the launcher icon's picture in xhdpi, else its largest, and the loading
// background's in mdpi, else its largest (see BrandPictures.h);
// the login video is the project's video, or empty text when it has none.
#pragma once

#include <array>

#include "platform/Text.h"
#include "settings/SettingsTable.h"
#include "workspace/ProjectLayout.h"

namespace pendrok {

class ClientSettings {
 public:
  const Text& value(Setting setting) const { return values_[static_cast<std::size_t>(setting)]; }
  void setValue(Setting setting, Text value) { values_[static_cast<std::size_t>(setting)] = std::move(value); }

  friend bool operator==(const ClientSettings&, const ClientSettings&) = default;

 private:
  std::array<Text, kSettingCount> values_;
};

// Reads the client's current settings out of the unpacked project, each file
// once. Changes no file: a missing file, key or anchor gives empty text (a
// value found through a missing anchor would be some other text, which a
// change would then replace). Safe on any thread.
ClientSettings readClientSettings(const ProjectLayout& project);

}  // namespace pendrok
