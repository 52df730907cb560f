// Exact, case-sensitive search and replacement on UTF-16 text.
// Positions are 0-based code-unit indexes; a search that finds nothing gives -1,
// and -1 fed back into another operation is used as it stands.
#pragma once

#include <initializer_list>

#include "platform/Text.h"

namespace pendrok {

// Position of the first occurrence of `needle` at or after `start`, or -1.
int findText(TextView text, TextView needle, int start);

// The units from `start`, `count` long, clipped to the text.
Text subText(TextView text, int start, int count);

// The text between the first `opening` at or after the first `anchor` and the
// next `closing` after it.
Text textBetween(TextView text, TextView anchor, TextView opening, TextView closing);

// Removes `count` units at `start` and inserts `replacement` there.
void replaceRange(Text& text, int start, int count, TextView replacement);

// Replaces every non-overlapping occurrence of `oldText`, left to right; the
// inserted text is never scanned again.
void replaceAll(Text& text, TextView oldText, TextView newText);

// Whether `value` equals one of `names`.
bool isOneOf(TextView value, std::initializer_list<TextView> names);

}  // namespace pendrok
