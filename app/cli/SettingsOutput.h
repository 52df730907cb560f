// The settings of a project as the command line prints them: as JSON, or as
// one "key: value" line per setting.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Text.h"

namespace pendrok::cli {

// The settings as the form shows them, each under its JSON key, in print order.
using Settings = std::vector<std::pair<std::string, Text>>;

// One JSON object with exactly these keys in this order; values are UTF-8
// strings with every character JSON requires escaped.
std::string settingsAsJson(const Settings& settings);

// What a reading of the package itself adds to the JSON object, after the
// settings: "readFrom": "package", "needsJava": [the keys of the settings
// that need Java to be read], "missing": {key: why, for every other setting
// the package does not hold}.
struct ReadingNotes {
  bool fromPackage = false;
  std::vector<std::string> needsJava;
  std::vector<std::pair<std::string, Text>> missing;
};
std::string settingsAsJson(const Settings& settings, const ReadingNotes& notes);

// "key: value" lines; line ends inside a value are shown as \r and \n.
std::string settingsAsText(const Settings& settings);

}  // namespace pendrok::cli
