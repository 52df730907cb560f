// Project files taken from a fuzz input: a piece that begins with '!' (or no
// piece at all) stands for a missing file, any other piece is the file's bytes.
#pragma once

#include <optional>

#include "fuzz/support/FuzzInput.h"

namespace pendrok::fuzz {

inline std::optional<Bytes> projectFileFrom(FuzzInput& input) {
  const std::optional<BytesView> piece = input.optionalPiece();
  if (!piece || piece->starts_with('!')) return std::nullopt;
  return Bytes(*piece);
}

}  // namespace pendrok::fuzz
