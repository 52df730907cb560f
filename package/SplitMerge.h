// A split set made into one universal package, unsigned, as Android would
// install it without the set: the base with every split's content.
// - resources.arsc: the base's table with the splits' configurations
//   (TableMerge.h), written stored and aligned;
// - AndroidManifest.xml: the base's, without what asks for splits: the
//   attributes isSplitRequired, requiredSplitTypes and splitTypes, and the
//   store's meta-data about splits and its source stamp
//   (com.android.vending.splits.required, com.android.vending.splits,
//   com.android.dynamic.apk.fused.modules, com.android.stamp.*);
// - every other entry of the base and of the splits (res/ files, assets/,
//   lib/<abi>/, ...) copied with its data bytes untouched, stored entries
//   aligned (DataAlignment.h). Left out: the old signatures, the source
//   stamp's certificate entry (stamp-cert-sha256), and the splits' own
//   manifests and tables. An entry two packages hold is taken once when
//   both hold the same bytes, and refused otherwise.
// A split that brings code (a feature split with dex files or components)
// cannot be merged this way and is refused with the reason. Expansion files
// are not part of a package: they stay beside it, untouched.
#pragma once

#include <optional>

#include "platform/Text.h"
#include "package/SplitSet.h"

namespace pendrok {

// Writes the set's universal package to `output` (replaced only by a
// complete, checked package). The splits are read where they lie: as
// files, or in their container (SplitPackage::place). False, with the reason in the operator's
// words in `why` and nothing written, when the set cannot be merged.
bool mergeSplitSet(const SplitSet& set, const Text& output, Text& why);

// The base's binary manifest without what asks for splits (see above);
// nullopt, with the reason in `why`, when it cannot be read.
std::optional<Bytes> universalManifest(BytesView manifest, std::string& why);

}  // namespace pendrok
