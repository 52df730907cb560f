#include "app/cli/CheckCommand.h"

#include <ostream>

#include "app/cli/ExitStatus.h"
#include "platform/CancelSource.h"
#include "platform/CodePages.h"
#include "platform/Files.h"
#include "road/check/VariantCheck.h"
#include "workspace/Workspace.h"

namespace pendrok::cli {

int runCheck(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  for (const Text* package : {&invocation.apk, &invocation.original}) {
    if (!platform::isFile(*package)) {
      err << "pendrok-cli: no such package: " << platform::encodeUtf8(*package) << std::endl;
      return kExitFailed;
    }
  }
  const VariantExpectations expected{invocation.newName, invocation.newPackage, std::nullopt, std::nullopt};
  const std::vector<Text> findings =
      checkVariant(invocation.apk, invocation.original, expected, inProcessVerifier());
  for (const Text& finding : findings) out << platform::encodeUtf8(finding) << '\n';
  // The road's own line for a variant without findings.
  if (findings.empty()) out << platform::encodeUtf8(u"检查通过") << '\n';
  out << std::flush;
  return findings.empty() ? kExitSucceeded : kExitFailed;
}

}  // namespace pendrok::cli
