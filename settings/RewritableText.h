// Reading a project file that a change rewrites whole.
#pragma once

#include <optional>

#include "platform/Text.h"

namespace pendrok {

// The file's text (UTF-8), or nullopt when the file is missing or unreadable,
// or when writing its text back would change bytes: text ends at a zero byte,
// so a file that holds one would be cut there, and bytes that are not UTF-8
// would be written back as U+FFFD.
std::optional<Text> readTextForRewrite(const Text& path);

}  // namespace pendrok
