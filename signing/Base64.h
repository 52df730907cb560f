// Base64 (RFC 4648, with padding), as the manifest and signature file write
// digests.
#pragma once

#include <optional>

#include "platform/Text.h"

namespace pendrok {

Bytes base64Encode(BytesView bytes);
std::optional<Bytes> base64Decode(BytesView text);

}  // namespace pendrok
