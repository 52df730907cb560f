// Which of a resource's configurations Android shows on a default device.
// A client may define its label only in qualified folders (values-mdpi-v4,
// values-zh-rCN, ...), with nothing in res/values: its name is then the value
// that Android picks, not the first one found.
//
// The default device is an English (United States) phone of mdpi density,
// held upright, on a current Android version, in the plain day mode, with no
// mobile network of its own: what an emulator of no particular kind reports.
// A configuration that such a device contradicts (another language, landscape,
// a mobile network code, a screen size, night, a television, ...) does not
// apply; among those that apply, Android's own order of precedence decides:
// the language (an exact region before no region before another region
// before no language), then the orientation, then the density (anydpi first,
// else the nearest, a higher one over a lower at equal cost, as Android
// scales down more gladly than up), then the newest Android version.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Text.h"

namespace pendrok {

struct ResTableConfig;

struct ResourceQualifiers {
  Text language;  // "en", "zh"; empty for none
  Text region;    // "US", "CN"; empty for none
  enum class Orientation { Any, Portrait, Other } orientation = Orientation::Any;
  std::uint16_t density = 0;  // dots per inch; 0 none, 0xfffe anydpi, 0xffff nodpi
  std::uint16_t sdkVersion = 0;
  // A qualifier the default device does not have: a mobile network, a
  // screen size or width, a layout direction, night, a kind of device, a
  // touch screen, keyboard or navigation, a script or variant of a language.
  bool other = false;

  friend bool operator==(const ResourceQualifiers&, const ResourceQualifiers&) = default;
};

// The qualifiers of a resource folder as apktool and aapt name them:
// "values", "values-mdpi-v4", "values-zh-rCN", "values-b+sr+Latn".
ResourceQualifiers folderQualifiers(TextView folder);

// The qualifiers of a configuration of the resource table.
ResourceQualifiers configQualifiers(const ResTableConfig& config);

// The position of the configuration the default device shows; when none
// applies to it (a label only in Chinese, say), the one Android's order
// ranks first among them all. Of equals, the first. nullopt for no
// configuration at all.
std::optional<std::size_t> defaultDeviceChoice(const std::vector<ResourceQualifiers>& configurations);

}  // namespace pendrok
