#include "app/cli/CheckCommand.h"

#include <chrono>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>

#include "app/cli/ExitStatus.h"
#include "platform/CancelSource.h"
#include "platform/CodePages.h"
#include "platform/Files.h"
#include "road/check/VariantCheck.h"
#include "road/split/SplitSetCheck.h"
#include "package/SplitSet.h"
#include "workspace/Workspace.h"

namespace pendrok::cli {

namespace {

// A folder of its own in the system's temporary directory.
Text checkWorkDirectory() {
  std::error_code error;
  std::filesystem::path directory = std::filesystem::temp_directory_path(error);
  if (error) directory = ".";
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  directory /= "pendrok-check-" + std::to_string(stamp) + "-" + std::to_string(std::random_device{}());
  return platform::decodeUtf8(reinterpret_cast<const char*>(directory.u8string().c_str()));
}

}  // namespace

int runCheck(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  for (const Text* package : {&invocation.apk, &invocation.original}) {
    if (!platform::isFile(*package) && !platform::isDirectory(*package)) {
      err << "pendrok-cli: no such package: " << platform::encodeUtf8(*package) << std::endl;
      return kExitFailed;
    }
  }
  const VariantExpectations expected{invocation.newName, invocation.newPackage, std::nullopt, std::nullopt};
  // Two split sets are checked split by split, their parts taken out into a
  // folder of the system's temporary directory.
  const bool sets = splitSetKindOf(invocation.apk) || splitSetKindOf(invocation.original);
  const std::vector<Text> findings =
      sets ? checkSplitSetFiles(invocation.apk, invocation.original, checkWorkDirectory(), expected)
           : checkVariant(invocation.apk, invocation.original, expected, inProcessVerifier());
  for (const Text& finding : findings) out << platform::encodeUtf8(finding) << '\n';
  // The road's own line for a variant without findings.
  if (findings.empty()) out << platform::encodeUtf8(u"检查通过") << '\n';
  out << std::flush;
  return findings.empty() ? kExitSucceeded : kExitFailed;
}

}  // namespace pendrok::cli
