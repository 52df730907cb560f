// The operator's interrupt of a program without a window: Ctrl-C and a
// request to end (POSIX: SIGINT and SIGTERM; Windows: the console's Ctrl-C,
// Ctrl-Break and close events) cancel `source` instead of ending the process
// at once, so the runs that watch it end their tools' process trees and the
// program reports the cancel itself. Later interrupts do the same (nothing
// more).
#pragma once

#include "platform/CancelSource.h"

namespace pendrok::platform {

// Installs the handlers; `source` must live until the process ends. False
// when the system refused a handler.
bool cancelOnInterrupt(CancelSource& source);

}  // namespace pendrok::platform
