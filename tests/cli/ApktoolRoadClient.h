// A client whose re-brand with a new package takes apktool's road: the
// sample client with one more class, whose code names the client's own
// permission and holds an instruction the road that edits the package in
// place cannot read (a nop whose second byte is not zero, which baksmali
// reads as a plain nop). That road must know whether the code names the
// permission and leaves such a client to apktool, so the tests of apktool's
// road within rebrand and batch (set-aside assets, variant trees linked to
// the unpacked client) run on it. Made at test time with the real apktool.
#pragma once

#include <filesystem>

#include "tests/cli/CliProgram.h"

namespace pendrok::cli_test {

// Writes the client's package to `apk`, working in `scratch`; false (with
// the tool's output in a test failure) when apktool failed.
bool makeClientForApktoolsRoad(const CliProgram& program, const std::filesystem::path& apk,
                               const std::filesystem::path& scratch);

}  // namespace pendrok::cli_test
