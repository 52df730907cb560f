/*
 * Writes each log text in one locked step: clear the progress line, write, flush.
 */
#include "app/cli/CommandLog.h"

#include <ostream>

#include "platform/CodePages.h"

namespace pendrok::cli {

void CommandLog::append(const Text& text) {
  std::lock_guard lock(outputMutex_);
  if (progress_) progress_->clearLine();
  out_ << platform::encodeUtf8(text) << std::flush;
}

}  // namespace pendrok::cli
