// Where the signing keystore lives. It belongs in the program directory; when
// that directory holds none and cannot be written (an installed package), it
// lives in the user's own data directory instead. The check, the generation
// and the signing all ask here, so they always agree.
#pragma once

#include "platform/Text.h"

namespace pendrok {

struct KeystorePaths {
  Text forCheck;    // existence test and generation (directory + separator + "tavo.keystore")
  Text forSigning;  // the same file as apksigner is given it (directory + "tavo.keystore")
};

KeystorePaths keystorePaths(const Text& programDirectory);

}  // namespace pendrok
