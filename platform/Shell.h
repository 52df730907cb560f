// The desktop's own "open" action.
#pragma once

#include "platform/Text.h"

namespace pendrok::platform {

// Opens a directory (or a file) with the desktop's file manager or default
// program, without waiting for it. The result is not reported.
void shellOpen(const Text& path);

}  // namespace pendrok::platform
