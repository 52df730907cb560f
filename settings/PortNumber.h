// Network ports, as the client's update server is given one.
#pragma once

#include "platform/Text.h"

namespace pendrok {

// True for a number from 1 to 65535 written in ASCII decimal digits only (no
// sign, no blanks), as the client reads its port.
bool isValidPort(TextView port);

}  // namespace pendrok
