// A change file for the command line: one INI section [rebrand] whose keys
// name the settings to change. UTF-8, a byte-order mark allowed; values follow
// the INI rules (blanks around a value dropped, one pair of enclosing double
// quotes removed).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace pendrok::cli {

struct Change {
  std::string key;  // one of kChangeKeys
  Text value;
};

// Every key a change file may hold.
extern const std::vector<std::string> kChangeKeys;

// The changes present in the file, in the file's own key order; nullopt with
// a reason when the file cannot be read or holds an unknown key.
std::optional<std::vector<Change>> readChangeFile(const Text& path, std::string* error);

// The value of a key among the changes, or nullopt when the key is absent.
std::optional<Text> valueOf(const std::vector<Change>& changes, std::string_view key);

}  // namespace pendrok::cli
