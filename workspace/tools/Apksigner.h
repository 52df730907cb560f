// apksigner, run by java from the program directory. Pendrok signs and
// verifies in the process (workspace/signing/); apksigner's verify is the
// independent check the operator may ask for, and its sign command stays for
// signing by hand the way Pendrok's signer is compared with.
// The command carries a UTF-8 locale for java when needed (JavaLocale.h).
#pragma once

#include <string>
#include <vector>

#include "platform/Text.h"
#include "workspace/CommandLine.h"
#include "workspace/Keystore.h"

namespace pendrok {

class Apksigner {
 public:
  // java <options> -jar "<programDirectory>apksigner.jar" sign --ks "<keystore>"
  //   [--ks-key-alias "<alias>"] --ks-pass env:S --key-pass env:K
  //   --out "<signed output>" "<build output>"
  // with S and K, holding the store and the key password, in the child's
  // environment. The keystore's type (JKS or PKCS12) is found from the file.
  static CommandLine sign(const Text& programDirectory, const SigningKey& key, const Text& signedOutput,
                          const Text& buildOutput);

  // java <options> -jar "<programDirectory>apksigner.jar" verify --verbose "<package>"
  static CommandLine verify(const Text& programDirectory, const Text& package);

  // The signature schemes that `verify --verbose` reports as verified, in the
  // order it reports them ("v1", "v2", ...); empty when none verified.
  static std::vector<std::string> verifiedSchemes(BytesView verboseOutput);
};

}  // namespace pendrok
