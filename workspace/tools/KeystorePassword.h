// How the keystore password reaches keytool and apksigner: through a variable
// of the child's environment, never on a command line, where any user of the
// machine could read it in the process list.
#pragma once

#include "platform/Text.h"

namespace pendrok {

inline constexpr char16_t kKeystorePasswordVariable[] = u"PENDROK_KEYSTORE_PASSWORD";

}  // namespace pendrok
