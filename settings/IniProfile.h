// INI values with the semantics of the Windows profile functions, the same on
// every platform: sections and keys match without regard to case; a value
// loses the blanks around it and one pair of enclosing quotes; a write
// replaces only its key's line (or adds it, its section, or the file) and
// leaves every other byte of the file as it was; lines that it adds take the
// file's own line end (CR LF for a new file). Lines that begin with ';' or '#'
// are comments. A file is read and written in the ANSI code page, or in UTF-8
// or UTF-16 LE when it starts with that byte-order mark.
//
// Each file operation here reads the whole file, and a write replaces it, once
// per key; IniFile (IniFile.h) reads a file once for many keys and writes it
// once for many changes, by the same rules.
#pragma once

#include <utility>
#include <vector>

#include "platform/Text.h"

namespace pendrok {

// Longest value returned, in UTF-16 units; longer values are cut.
inline constexpr int kIniValueLimit = 10239;

// The value, or empty text when the path, section or key is empty or the file,
// section or key is missing.
Text iniReadString(const Text& path, TextView section, TextView key);

// Writes key=value into the section; true on success. Creates a missing file
// (never a missing directory). Refused (false, nothing written) when the path,
// section or key is empty, when a name or the value holds a line break or a
// zero unit, when the key holds '=' or the section ']', when the key begins
// (after blanks) with ';', '#' or '[' (its line would not read as an entry),
// when the section or the key cannot be written in the file's encoding, or
// when an existing file cannot be read.
bool iniWriteString(const Text& path, TextView section, TextView key, TextView value);

// The same two operations on an INI text held in memory (used by the file
// operations above and by the command-line front end's change files). A
// write that iniWriteString would refuse returns the text unchanged.
Text iniValueIn(TextView iniText, TextView section, TextView key);
Text iniTextWithValue(TextView iniText, TextView section, TextView key, TextView value);

// Every entry of a section in an INI text, in order, as key and value (the
// value as iniValueIn gives it); empty when the section is missing.
std::vector<std::pair<Text, Text>> iniSectionEntries(TextView iniText, TextView section);

}  // namespace pendrok
