// The environment block handed to a child process that gets variables of its
// own on top of what it inherits.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Text.h"

namespace pendrok::platform::win32 {

// A copy of this process's environment with `extra` set in it (a variable that
// exists already, in any letter case, takes the new value), sorted by name
// without regard to case as Windows keeps it, each entry "NAME=value" ending in
// a zero unit and the block in one more: ready for CreateProcessW with
// CREATE_UNICODE_ENVIRONMENT. Nullopt when a name is empty or holds '=' or a
// zero unit, or a value holds a zero unit.
std::optional<std::wstring> environmentBlockWith(const std::vector<std::pair<Text, Text>>& extra);

}  // namespace pendrok::platform::win32
