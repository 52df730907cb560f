// A plain, slow UTF-8 model that the fuzz targets hold the code pages against.
#pragma once

#include "platform/Text.h"

namespace pendrok::fuzz::reference {

// UTF-8 bytes to UTF-16 units, each maximal ill-formed subpart becoming one
// U+FFFD (the Unicode and W3C practice). The whole input is decoded: zero
// bytes give U+0000.
Text decodeUtf8(BytesView bytes);

// UTF-16 units to UTF-8; a lone surrogate becomes U+FFFD.
Bytes encodeUtf8(TextView units);

// Whether the bytes are well-formed UTF-8 (zero bytes allowed).
bool isWellFormedUtf8(BytesView bytes);

// The bytes before the first zero byte.
BytesView beforeFirstZero(BytesView bytes);

}  // namespace pendrok::fuzz::reference
