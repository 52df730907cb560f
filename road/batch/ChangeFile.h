// A change file, as the command line and the batch read it: one INI section
// [rebrand] whose keys name the settings to change. UTF-8, a byte-order mark
// allowed; values follow the INI rules (blanks around a value dropped, one pair of enclosing quotes
// removed, the first of two equal keys counts); key names match without
// regard to case. The picture and video keys name files; a relative name is
// taken from the change file's own directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"
#include "settings/ChangeSet.h"

namespace pendrok {

struct Change {
  std::string key;  // one of kChangeKeys, spelled as there
  Text value;
};

// Every key a change file may hold, in the order in which they are applied.
extern const std::vector<std::string> kChangeKeys;
// The keys whose values name a file to copy into the project.
bool namesAFile(std::string_view key);

// The changes present in the file, in the file's own key order. nullopt, with
// the reason in `error` (which names the file), when the file cannot be read,
// is not UTF-8, has no entry in [rebrand], holds a key that is not a setting,
// leaves a file key empty, gives a port that is no number from 1 to 65535, or
// names as the icon or background a file that is no picture.
std::optional<std::vector<Change>> readChangeFile(const Text& path, std::string* error);

// The value of a key among the changes (its first occurrence), or nullopt
// when the key is absent.
std::optional<Text> valueOf(const std::vector<Change>& changes, std::string_view key);

// The changes as the core applies them; of two equal keys the first counts.
ChangeSet asChangeSet(const std::vector<Change>& changes);

}  // namespace pendrok
