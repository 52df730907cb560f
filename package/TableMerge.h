// The resource tables of a split set made into one: the base's table with
// the configurations its configuration splits carry. A configuration split
// is packed against the base: its table has the same packages, type ids and
// entry ids, and holds type chunks of other configurations (a language, a
// density); its global string pool and its key pool are its own. The merged
// table has one global pool (the base's strings, then those of the splits it
// lacks; styled strings ahead of the others, as the pool's styles require)
// and, per package, the base's key pool with the splits' keys it lacks; every
// value and key of the splits' chunks names its string there. A type or an
// entry the base lacks is added; a configuration that both define is merged
// entry by entry, and refused when the two give one entry different values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace pendrok {

struct SplitTable {
  std::string name;  // the split, as the reasons name it
  BytesView table;   // its resources.arsc
};

// The merged table; nullopt, with the reason in `why` (UTF-8), when a table
// is damaged, a split's package, type or entry does not fit the base's, or a
// configuration gives an entry two values.
std::optional<Bytes> mergeSplitTables(BytesView base, const std::vector<SplitTable>& splits, std::string& why);

}  // namespace pendrok
