// Paths as text: the pieces of a path, found without touching the file
// system. Both the native separator and '/' separate (Windows takes either).
#pragma once

#include "platform/Text.h"

namespace pendrok::platform {

// Whether the unit separates the names of a path.
bool isPathSeparator(char16_t unit);

// The directory part of a path with its last separator ("/games/" for
// "/games/client.apk"); empty text for a bare file name.
Text directoryPart(TextView path);

// The path without one trailing separator, unless that separator follows a
// drive's colon or is the whole path.
Text withoutTrailingSeparator(const Text& path);

}  // namespace pendrok::platform
