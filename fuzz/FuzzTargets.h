// The fuzz targets: each takes one input of arbitrary bytes, runs the code
// under test on it and checks what that code promises (fuzz/support/FuzzCheck.h).
// libFuzzer drives one of them per executable (fuzz/LibFuzzerMain.cpp); the
// regression suite replays kept inputs through all of them.
#pragma once

#include <array>

#include "platform/Text.h"

namespace pendrok::fuzz {

// findText, subText, textBetween, replaceRange and replaceAll against a
// unit-by-unit model.
void fuzzTextOperations(BytesView input);
// INI reads and writes, in memory and on files in every encoding: a write
// reads back and changes no other line.
void fuzzIniProfile(BytesView input);
// A line file: reading any line, replacing it and saving changes that line only.
void fuzzLineFile(BytesView input);
// UTF-8 and ANSI code-page decoding and encoding, whole and in chunks.
void fuzzDecoding(BytesView input);
// The settings reader on arbitrary project files: it changes no file and
// shows what the files say.
void fuzzSettingsReader(BytesView input);
// The application-name and package change on arbitrary project files: every
// byte outside the replaced spans stays.
void fuzzIdentityEdit(BytesView input);
// Aligning an arbitrary package: a refusal leaves no output and the input as
// it was; a success keeps every entry's data and aligns every stored one.
void fuzzPackageAlignment(BytesView input);
// Reading an arbitrary compiled XML file: a refusal has a reason; a file read
// is written back as it was, and a value set changes that value alone.
void fuzzBinaryXml(BytesView input);
// Reading an arbitrary resource table: a refusal has a reason; a table read is
// written back as it was, and a string changed changes that string alone.
void fuzzResourceTable(BytesView input);
// Reading a signing key from an arbitrary keystore (PKCS12 or JKS): a key
// with its certificate, or a failure with its reason.
void fuzzKeystoreReader(BytesView input);
// Opening an arbitrary split-set container (as an .apks and as an .xapk): a
// refusal has a reason; a set read is one client; the container is unchanged.
void fuzzSplitSet(BytesView input);

struct FuzzTarget {
  const char* name;  // also the name of its corpus and regression directories
  void (*entry)(BytesView input);
};

inline constexpr std::array<FuzzTarget, 11> kFuzzTargets{{
    {"text_operations", &fuzzTextOperations},
    {"ini_profile", &fuzzIniProfile},
    {"line_file", &fuzzLineFile},
    {"decoding", &fuzzDecoding},
    {"settings_reader", &fuzzSettingsReader},
    {"identity_edit", &fuzzIdentityEdit},
    {"package_alignment", &fuzzPackageAlignment},
    {"binary_xml", &fuzzBinaryXml},
    {"resource_table", &fuzzResourceTable},
    {"keystore_reader", &fuzzKeystoreReader},
    {"split_set", &fuzzSplitSet},
}};

}  // namespace pendrok::fuzz
