// apksigner, run by java from the program directory: signing the build output.
// The command carries a UTF-8 locale for java when needed (JavaLocale.h).
#pragma once

#include "platform/Text.h"
#include "workspace/CommandLine.h"

namespace pendrok {

class Apksigner {
 public:
  // java -jar "<programDirectory>apksigner.jar" sign --ks "<keystorePath>"
  //   --ks-pass env:V --out "<signed output>" "<build output>"
  // with V, holding the password, in the child's environment.
  static CommandLine sign(const Text& programDirectory, const Text& keystorePath,
                          const Text& password, const Text& signedOutput,
                          const Text& buildOutput);
};

}  // namespace pendrok
