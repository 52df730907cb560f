// Whether a package can be worked on at all, read before any work on it: the
// file is there, it is a zip archive whose records agree, no entry's name
// holds a carriage return, a line feed or a NUL, and every entry's data reads
// back as its records describe it (inflated where deflated, its size and
// CRC-32 as recorded).
#pragma once

#include "platform/Text.h"
#include "package/ZipProblem.h"

namespace pendrok {

// The package's first problem, with the entry it lies in; None when it is
// sound, and also when it uses a feature that only Pendrok's own zip reader
// lacks (zip64, encrypted entries, several disks), which apktool may still
// read. The entries are read on every processor.
ZipOutcome checkPackage(const Text& path);

}  // namespace pendrok
