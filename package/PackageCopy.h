// A package made from another one in one pass: every entry copied with its
// data bytes untouched, except those left out and those replaced by files
// written as stored entries; every stored entry aligned (DataAlignment.h).
// The new package is written beside the output, checked, and only then takes
// the output's place; the input is only read. The output may be the input
// itself: it is then replaced only by a complete, checked copy.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"
#include "package/ZipArchive.h"
#include "package/ZipProblem.h"

namespace pendrok {

// An entry written stored from a file: in the place of the input's entry of
// that name (keeping its time and attributes), or after the copied entries
// when the input has none.
struct StoredFileEntry {
  std::string name;  // UTF-8, '/' between folders
  Text file;
};

// Entries of a second archive to copy too.
struct EntriesFromArchive {
  Text archive;
  std::function<bool(const ZipEntry&)> take;
};

struct PackageCopyPlan {
  // Entries of the input left out; none when empty.
  std::function<bool(const ZipEntry&)> leaveOut;
  std::vector<StoredFileEntry> storedFiles;
  // Copied last, with their data bytes untouched: the entries of the second
  // archive that `take` accepts and whose names the output does not hold yet.
  std::optional<EntriesFromArchive> alsoFrom;
  // Asked before each entry; true gives the copy up (ZipProblem::Stopped),
  // the output as it was. None when empty.
  std::function<bool()> stopped;
};

// `input` may be a package read where it lies in a container (ZipPlace).
ZipOutcome copyPackage(const ZipPlace& input, const Text& output, const PackageCopyPlan& plan);

// The package with every stored entry aligned and nothing else changed: the
// same entries in the same order, the same data bytes, checksums and comment.
ZipOutcome alignPackage(const Text& input, const Text& output);

// Whether the package is as alignPackage would leave it for signing: it opens
// as the copier reads it, every stored entry's data starts on its boundary
// and no entry's sizes wait in a data descriptor. Then it can be signed as it
// is, without a copy.
bool isPackageAligned(const Text& path);

// Whether the entry is part of an old signature, which a package re-signed
// must not keep: META-INF/MANIFEST.MF and the signature files
// META-INF/*.SF, *.RSA, *.DSA and *.EC (letter case aside).
bool isSignatureEntry(std::string_view name);

}  // namespace pendrok
