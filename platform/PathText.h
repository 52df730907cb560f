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

// `name` inside `directory`: the directory without its trailing separator,
// one separator, the name.
Text joinedPath(const Text& directory, TextView name);

// Whether the file name of `path` ends in `lowerExtension` (with its dot) in
// any ASCII case, after a name of at least one character; '/' separates too.
// A package must: its project directory is the path without the extension, so
// a package named ".apk" (or not ending in ".apk") would make its own folder,
// or another, the project directory that the unpack clears.
bool hasExtension(TextView path, TextView lowerExtension);

}  // namespace pendrok::platform
