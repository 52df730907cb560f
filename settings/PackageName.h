// Android package names.
#pragma once

#include "platform/Text.h"

namespace pendrok {

// True for two or more dot-separated segments, each an ASCII letter followed
// by letters, digits or underscores (com.example.game).
bool isValidPackageName(TextView name);

}  // namespace pendrok
