// A small, seeded stand-in for libFuzzer's mutations, so that the normal
// suite can take every target a few thousand steps away from its seeds and
// fail the same way on every run.
#pragma once

#include <random>
#include <vector>

#include "platform/Text.h"

namespace pendrok::fuzz {

class InputMutator {
 public:
  InputMutator(std::vector<Bytes> seeds, unsigned seed) : seeds_(std::move(seeds)), random_(seed) {}

  // A seed changed by one to four random edits: bytes flipped, inserted,
  // erased or repeated, a piece separator inserted, a stretch of another
  // seed spliced in.
  Bytes next();

 private:
  std::size_t below(std::size_t bound);
  void mutate(Bytes& input);

  std::vector<Bytes> seeds_;
  std::mt19937 random_;
};

}  // namespace pendrok::fuzz
