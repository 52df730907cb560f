// The file operations through which the settings reader and the edits touch
// the files of an unpacked client. None of them logs or shows anything: a
// failed read gives empty content, a failed write or copy gives false, and the
// caller decides what to report.
#pragma once

#include "platform/Text.h"

namespace pendrok {

// The file's bytes; empty when the path is empty, the file cannot be read, is
// empty, or is 2 GiB or larger.
Bytes readFileBytes(const Text& path);

// Replaces the file's content. The bytes go to a temporary file beside the
// target that then takes its place, so a failed write leaves the old file
// whole. False when the path is empty or the file cannot be written;
// directories are not created.
bool writeFileBytes(const Text& path, BytesView bytes);

Text readTextFile(const Text& path);              // UTF-8
bool writeTextFile(const Text& path, TextView text);
Text readAnsiTextFile(const Text& path);          // the ANSI code page
bool writeAnsiTextFile(const Text& path, TextView text);

// True when a file or directory of that name exists. A trailing separator
// (not one right after a drive's colon) is dropped first.
bool fileExists(const Text& path);

// Copies `source` over `destination`, creating the destination's missing
// directories. A destination that names the source itself counts as copied
// when the file exists. True when the destination now holds the source's content.
bool copyFileCreatingDirectories(const Text& source, const Text& destination);

// Creates a directory and every missing directory above it.
bool createDirectoryChain(const Text& directory);

// Deletes a file; false when it is missing or cannot be deleted.
bool deleteFile(const Text& path);

}  // namespace pendrok
