// Which variants a batch makes: the change files given, named after their
// file names less ".ini", sorted by name, and the shard's share of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/cli/CommandLineArguments.h"
#include "platform/Text.h"

namespace pendrok::cli {

struct Variant {
  Text name;        // the change file's name less ".ini"
  Text changeFile;  // as given
};

// The variants in the order of their names (UTF-8 byte order), then only
// those at the shard's positions. nullopt, with the reason in `error`, when
// two change files give one name (their packages would overwrite each other).
std::optional<std::vector<Variant>> planVariants(const std::vector<Text>& changeFiles, const Shard& shard,
                                                 std::string* error);

}  // namespace pendrok::cli
