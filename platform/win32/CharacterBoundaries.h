// Where the last whole character of a byte stretch ends, for decoding a
// stream in chunks: the bytes after that point are the start of a character
// whose remaining bytes have not arrived yet.
#pragma once

#include <windows.h>

#include "platform/Text.h"

namespace pendrok::platform::win32 {

// Length of the longest prefix of UTF-8 `bytes` that ends on a character
// boundary. Only an incomplete sequence at the very end is cut off; invalid
// bytes count as whole (the converter substitutes them).
std::size_t completeUtf8Length(BytesView bytes);

// The same for a double-byte code page (IsDBCSLeadByteEx). A trail byte may
// look like a lead byte, so the bytes are walked from the start, which must be
// a character boundary.
std::size_t completeDoubleByteLength(UINT codePage, BytesView bytes);

// Whether the code page has characters of two bytes (936, 932, 949, 950).
bool isDoubleByteCodePage(UINT codePage);

// The fitting one of the above for `codePage`; other code pages (one byte per
// character) end on a boundary after every byte.
std::size_t completeCharactersLength(UINT codePage, BytesView bytes);

}  // namespace pendrok::platform::win32
