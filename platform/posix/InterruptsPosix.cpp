// SIGINT and SIGTERM cancel the process-wide work instead of ending the
// process. The handler only calls CancelSource::cancel(), which is
// async-signal-safe; the source is kept in an atomic pointer set before the
// handlers are installed.
#include <signal.h>

#include <atomic>

#include "platform/Interrupts.h"

namespace pendrok::platform {

namespace {

std::atomic<CancelSource*> interruptTarget{nullptr};

extern "C" void onInterrupt(int) {
  if (CancelSource* source = interruptTarget.load()) source->cancel();
}

}  // namespace

bool cancelOnInterrupt(CancelSource& source) {
  interruptTarget.store(&source);
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

}  // namespace pendrok::platform
