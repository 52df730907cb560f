// INI values with the semantics of the Windows profile functions, the same on
// every platform: sections and keys match without regard to case; a value
// loses the blanks around it and one pair of enclosing quotes; a write
// replaces only its key's line (or adds it, its section, or the file) and
// leaves every other byte of the file as it was. A file is read and written
// in the ANSI code page, or in UTF-16 LE when it starts with that byte-order mark.
#pragma once

#include "platform/Text.h"

namespace pendrok {

// Longest value returned, in UTF-16 units; longer values are cut.
inline constexpr int kIniValueLimit = 10239;

// The value, or empty text when the path, section or key is empty or the file,
// section or key is missing.
Text iniReadString(const Text& path, TextView section, TextView key);

// Writes key=value into the section; true on success.
bool iniWriteString(const Text& path, TextView section, TextView key, TextView value);

// The same two operations on an INI text held in memory (used by the file
// operations above and by the command-line front end's change files).
Text iniValueIn(TextView iniText, TextView section, TextView key);
Text iniTextWithValue(TextView iniText, TextView section, TextView key, TextView value);

}  // namespace pendrok
