// Names for files that this process creates beside others for a moment
// (temporary copies, probes): unique within the process, and across processes
// through the process id. Callers still create with CREATE_NEW and try again
// when a name is taken.
#pragma once

#include "platform/Text.h"

namespace pendrok::platform::win32 {

// "<process id>-<counter>", a new one on every call; safe on any thread.
Text uniqueNameSuffix();

}  // namespace pendrok::platform::win32
