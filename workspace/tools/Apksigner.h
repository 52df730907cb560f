// apksigner, run by java from the program directory: signing the build output
// and verifying the signed package.
// The command carries a UTF-8 locale for java when needed (JavaLocale.h).
#pragma once

#include <string>
#include <vector>

#include "platform/Text.h"
#include "workspace/CommandLine.h"

namespace pendrok {

class Apksigner {
 public:
  // java <options> -jar "<programDirectory>apksigner.jar" sign --ks "<keystorePath>"
  //   --ks-pass env:V --out "<signed output>" "<build output>"
  // with V, holding the password, in the child's environment.
  static CommandLine sign(const Text& programDirectory, const Text& keystorePath,
                          const Text& password, const Text& signedOutput,
                          const Text& buildOutput);

  // java <options> -jar "<programDirectory>apksigner.jar" verify --verbose "<package>"
  static CommandLine verify(const Text& programDirectory, const Text& package);

  // The signature schemes that `verify --verbose` reports as verified, in the
  // order it reports them ("v1", "v2", ...); empty when none verified.
  static std::vector<std::string> verifiedSchemes(BytesView verboseOutput);
};

}  // namespace pendrok
