// The records a zip writer lays down for an entry and for the archive: the
// local header before an entry's data, its record in the central directory,
// and the end record. Shared by the package writer and the signer, which
// appends the v1 files and the central directory after a package's entries.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Text.h"
#include "workspace/package/ZipArchive.h"

namespace pendrok::zip {

// The local header of `entry` (its name, method, time, checksum and sizes)
// with `extra` as its extra field.
void appendLocalHeader(Bytes& out, const ZipEntry& entry, std::uint16_t versionNeeded, std::uint16_t flags,
                       BytesView extra = {});

// The central directory's record of `entry`, pointing to its local header.
void appendCentralRecord(Bytes& out, const ZipEntry& entry);

// The end record of an archive of `entryCount` entries whose central
// directory of `directorySize` bytes starts at `directoryOffset`.
void appendEndRecord(Bytes& out, std::size_t entryCount, std::uint64_t directorySize, std::uint64_t directoryOffset,
                     std::string_view comment);

}  // namespace pendrok::zip
