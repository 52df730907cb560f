// zipalign: aligns the uncompressed entries of a package (resources.arsc above
// all) to four bytes, which Android 11 and later require. It must run before
// signing: aligning a signed package breaks its signature.
#pragma once

#include <optional>

#include "platform/Text.h"
#include "workspace/CommandLine.h"

namespace pendrok {

class Zipalign {
 public:
  // zipalign -p -f 4 "<input>" "<output>"  (-p: shared libraries page-aligned too)
  static CommandLine align(const Text& program, const Text& input, const Text& output);

  // The zipalign to run: the one in the search path, else the one in the
  // program directory; nullopt when there is none.
  static std::optional<Text> locate(const Text& programDirectory);
};

}  // namespace pendrok
