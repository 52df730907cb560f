// Splits one fuzz input into the pieces a target needs: files, texts and
// numbers. Pieces are separated by the line "#PART#", so corpus files stay
// readable and a piece may hold any byte, zero bytes included.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/Text.h"

namespace pendrok::fuzz {

inline constexpr BytesView kPieceSeparator = "\n#PART#\n";

class FuzzInput {
 public:
  explicit FuzzInput(BytesView data) : rest_(data) {}

  // The next piece; empty when the input is used up.
  BytesView piece();
  // The next piece, or nullopt when the input is used up (a file that is missing).
  std::optional<BytesView> optionalPiece();
  // The next piece read as a decimal number ("-12", "738"); digits beyond the
  // int range saturate, anything unreadable gives `fallback`.
  int number(int fallback = 0);
  // The next piece as UTF-16 units (see unitsOf).
  Text text();

 private:
  BytesView rest_;
  bool used_ = false;
};

// Bytes as UTF-16 units, keeping every byte sequence representable: well
// formed UTF-8 (surrogates encoded as three bytes included) gives its units,
// any other byte b gives the lone unit U+DC00 + b. Zero bytes give U+0000.
Text unitsOf(BytesView bytes);

}  // namespace pendrok::fuzz
