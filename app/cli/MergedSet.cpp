#include "app/cli/MergedSet.h"

#include <ostream>

#include "app/cli/ExitStatus.h"
#include "platform/CodePages.h"

namespace pendrok::cli {

int refusedSet(std::ostream& err, const Text& why) {
  err << "pendrok-cli: " << platform::encodeUtf8(why) << std::endl;
  return kExitFailed;
}

void MergeLinesLog::append(const Text& text) { stream_ << platform::encodeUtf8(text) << std::flush; }

}  // namespace pendrok::cli
