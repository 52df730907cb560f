/*
 * Makes fuzz inputs by copying a seed and passing the copy through one to four random edits, each
 * choice drawn in turn from one shared generator, so adding or reordering a draw changes the
 * inputs that follow.
 */
#include "tests/fuzz/InputMutator.h"

#include "fuzz/support/FuzzInput.h"

namespace pendrok::fuzz {

namespace {

constexpr std::size_t kLargestInput = 64 * 1024;
// Bytes that mean something to the targets: delimiters, line ends, digits,
// the start of a multi-byte character, a missing-file mark.
constexpr BytesView kTellingBytes("\"<>=[];#\r\n\t 0-79!\xE4\xB8\xAD\xED\xFF");

}  // namespace

std::size_t InputMutator::below(std::size_t bound) {
  // The distribution includes both ends, hence bound - 1, which would wrap round for zero.
  return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
}

void InputMutator::mutate(Bytes& input) {
  // May equal the size, so an insertion can append; the flip and the repeat need an existing byte
  // and then do nothing.
  const std::size_t at = below(input.size() + 1);
  switch (below(6)) {
    case 0:
      if (at < input.size()) input[at] = static_cast<char>(input[at] ^ (1u << below(8)));
      break;
    case 1:
      input.insert(at, 1, kTellingBytes[below(kTellingBytes.size())]);
      break;
    case 2:
      input.erase(at, below(16) + 1);
      break;
    case 3:
      if (at < input.size()) input.insert(at, input.substr(at, below(64) + 1));
      break;
    case 4:
      input.insert(at, kPieceSeparator);
      break;
    default: {
      const Bytes& other = seeds_[below(seeds_.size())];
      const std::size_t from = below(other.size() + 1);
      input.insert(at, other.substr(from, below(256) + 1));
    }
  }
  if (input.size() > kLargestInput) input.resize(kLargestInput);
}

Bytes InputMutator::next() {
  Bytes input = seeds_.empty() ? Bytes() : seeds_[below(seeds_.size())];
  for (std::size_t edits = below(4) + 1; edits > 0; --edits) mutate(input);
  return input;
}

}  // namespace pendrok::fuzz
