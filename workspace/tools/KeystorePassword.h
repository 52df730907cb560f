// How the keystore's passwords reach apksigner: through variables
// of the child's environment, never on a command line, where any user of the
// machine could read them in the process list.
#pragma once

#include "platform/Text.h"

namespace pendrok {

// The store password (and the key's, unless it has its own).
inline constexpr char16_t kKeystorePasswordVariable[] = u"PENDROK_KEYSTORE_PASSWORD";
// The key's own password.
inline constexpr char16_t kKeyPasswordVariable[] = u"PENDROK_KEY_PASSWORD";

}  // namespace pendrok
