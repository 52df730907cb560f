// A package spoiled in one place, for the tests of packages that no road can
// use: an entry renamed in both of its records, or one byte of an entry's
// data changed. The archive is walked here, apart from the code under test.
#pragma once

#include <string>

namespace pendrok::test {

// The bytes with the entry `name` called `renamed` (of the same length) in
// its local header and its central record. Throws when there is no such
// entry or the lengths differ.
std::string withEntryRenamed(std::string bytes, const std::string& name, const std::string& renamed);

// The bytes with one byte in the middle of the entry's data inverted; its
// records (sizes, CRC-32) stay as they were. Throws when there is no such
// entry or it has no data.
std::string withEntryDataSpoiled(std::string bytes, const std::string& name);

}  // namespace pendrok::test
