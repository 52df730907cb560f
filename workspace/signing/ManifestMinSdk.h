// The lowest Android version a package installs on (minSdkVersion), read
// from its binary AndroidManifest.xml: the string pool, the resource ids of
// the attribute names, and the first <uses-sdk> element. It decides the
// digests of the v1 signature and whether one is written at all.
#pragma once

#include "platform/Text.h"

namespace pendrok {

// 1 (what Android assumes) when the manifest names none, or cannot be read.
int manifestMinSdk(BytesView binaryManifest);

}  // namespace pendrok
