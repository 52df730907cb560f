// The strings a dex file's code loads as constants: the string of every
// const-string and const-string/jumbo instruction in the code of every method
// of every class the file defines. What code names literally ("com.example.
// fileprovider" handed to FileProvider.getUriForFile) is found here; a string
// that is only a field's initial value, a type's or a member's name is not.
//
// The instructions are walked by their formats (every opcode of dex 035 to
// 040, and the switch and array payloads between them), each offset checked
// against the file before it is followed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Text.h"
#include "package/DexFile.h"

namespace pendrok {

// The indexes into the string table of the strings the code loads, sorted,
// each once. nullopt, with the reason in the operator's words in `why`, when
// a class's data or a method's code lies outside the file, an instruction
// runs past its method's code or names a string the table does not have, or
// a nop's second byte is neither zero nor a payload's.
std::optional<std::vector<std::uint32_t>> loadedStringIndexes(const DexFile& dex, Text& why);

// The same strings as text, sorted.
std::optional<std::vector<Text>> loadedStrings(const DexFile& dex, Text& why);

}  // namespace pendrok
