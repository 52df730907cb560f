// Line ends for a multi-line edit control, which breaks lines only at CR LF:
// a lone LF or a lone CR in appended text becomes CR LF, so output written
// with any line ends reads as lines. A CR at the very end of an append stays
// as it is until the next append tells whether an LF completes it.
#pragma once

#include "platform/Text.h"

namespace pendrok::ui::win32 {

// The text to add after a box whose last unit is `lastUnitBefore` (0 for an
// empty box) so that every line end of the whole is CR LF.
Text withCrLfLineEnds(TextView appended, char16_t lastUnitBefore);

}  // namespace pendrok::ui::win32
