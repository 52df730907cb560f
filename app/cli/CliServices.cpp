/*
 * Starts from the system's services and replaces what a run without a desktop must do differently.
 */
#include "app/cli/CliServices.h"

#include "platform/CodePages.h"
#include "platform/Files.h"

namespace pendrok::cli {

FormServices servicesFor(const Invocation& invocation) {
  FormServices services = FormServices::system();
  services.shellOpen = [](const Text&) {};
  services.keystoreFile = invocation.keystore;
  services.keyAlias = invocation.keyAlias;
  return services;
}

std::optional<std::string> missingKeystore(const Invocation& invocation) {
  // Naming no keystore is no error here; nullopt tells the caller that it may go on.
  if (!invocation.keystore || platform::isFile(*invocation.keystore)) return std::nullopt;
  return "the keystore " + platform::encodeUtf8(*invocation.keystore) + " does not exist";
}

}  // namespace pendrok::cli
