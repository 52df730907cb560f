#include "app/cli/CliServices.h"

namespace pendrok::cli {

FormServices servicesFor(const Invocation& invocation) {
  FormServices services = FormServices::system();
  services.shellOpen = [](const Text&) {};
  services.keystoreFile = invocation.keystore;
  services.keyAlias = invocation.keyAlias;
  return services;
}

}  // namespace pendrok::cli
