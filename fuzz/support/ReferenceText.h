// The text operations written out step by step, unit by unit, as their
// contract states them: slow and obviously right, for the fuzz targets to
// compare the real ones with.
#pragma once

#include "platform/Text.h"

namespace pendrok::fuzz::reference {

long long findText(TextView text, TextView needle, long long start);
Text subText(TextView text, long long start, long long count);
Text textBetween(TextView text, TextView anchor, TextView opening, TextView closing);
void replaceRange(Text& text, long long start, long long count, TextView replacement);
void replaceAll(Text& text, TextView oldText, TextView newText);

}  // namespace pendrok::fuzz::reference
