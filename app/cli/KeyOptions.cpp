#include "app/cli/KeyOptions.h"

#include "platform/CodePages.h"
#include "platform/Environment.h"
#include "platform/Files.h"

namespace pendrok::cli {

SigningKey signingKeyFor(const Invocation& invocation, const Text& programDirectory) {
  SigningKey key = signingKeyFromSettings(OperatorEnvironment::from(platform::environmentVariable), programDirectory,
                                          invocation.keystore, invocation.keyAlias);
  if (invocation.verifyWithApksigner) key.verifyWithApksigner = true;
  return key;
}

std::optional<std::string> missingKeystore(const Invocation& invocation) {
  // Without --keystore, nothing can be missing.
  if (!invocation.keystore || platform::isFile(*invocation.keystore)) return std::nullopt;
  return "the keystore " + platform::encodeUtf8(*invocation.keystore) + " does not exist";
}

}  // namespace pendrok::cli
