// The set a re-brand makes from its signed splits, and that set written as
// one of the original's kind.
#pragma once

#include <optional>
#include <vector>

#include "platform/Text.h"
#include "package/SplitSet.h"

namespace pendrok {

// The set a re-brand made of `original`: each split now the signed package
// `signedSplits[i]` (read from its manifest, readSplitPackage), under the
// original's entry name, except that an entry named after the old package
// ("<package>.apk", as an .xapk names its base) is named after the new one;
// the expansion files under the new package's name and folder
// (Android/obb/<package>/main.<versionCode>.<package>.obb), their files as
// they were; an .xapk's manifest.json with the new package_name (and name,
// when one was asked), split_apks and expansions naming the new entries,
// every other key kept. nullopt, with the reason, when a split cannot be read.
std::optional<SplitSet> madeSplitSet(const SplitSet& original, const std::vector<Text>& signedSplits,
                                     const std::optional<Text>& newPackage, const std::optional<Text>& newName,
                                     Text& why);

// Writes `made` to `output`, which holds the old output or the whole new
// one, never a part: a container of the original's kind (its splits and
// expansion files stored, manifest.json as `made` has it, every other entry
// of the container at `originalPath` — an .apkm's info.json with its pname
// moved, an icon — copied as it was), or for a folder a folder of the splits
// (moved there, under their entry names). False, with the reason, when it
// cannot be written. The splits' files are the made set's; the largest is
// taken into the container where the system allows it rather than written
// again (PackageWriter::addStoredFileTakingIt), and is then gone from its
// place. The expansion files are copied from the original container's
// entries, their content checked against their checksums as it goes.
bool writeSplitSet(const Text& originalPath, const SplitSet& original, const SplitSet& made, const Text& output,
                   Text& why);

}  // namespace pendrok
