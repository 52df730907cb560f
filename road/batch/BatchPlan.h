// Which variants a batch makes: the change files given, named after their
// file names less ".ini", sorted by name, and the shard's share of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace pendrok {

// A share of a batch for one of N machines: the variants whose position in
// the plan (sorted by name, counted from 0) is `index` modulo `count`.
struct Shard {
  int index = 0;  // K, below count
  int count = 1;  // N, at least 1

  bool takes(std::size_t position) const {
    return position % static_cast<std::size_t>(count) == static_cast<std::size_t>(index);
  }
  friend bool operator==(const Shard&, const Shard&) = default;
};

struct Variant {
  Text name;        // the change file's name less ".ini"
  Text changeFile;  // as given
};

// The variants in the order of their names (UTF-8 byte order), then only
// those at the shard's positions. nullopt, with the reason in `error`, when
// two change files give one name (their packages would overwrite each other).
std::optional<std::vector<Variant>> planVariants(const std::vector<Text>& changeFiles, const Shard& shard,
                                                 std::string* error);

// The change files of a folder: its ".ini" files (any case), by full path,
// sorted; subfolders are not searched.
std::vector<Text> changeFilesIn(const Text& directory);

}  // namespace pendrok
