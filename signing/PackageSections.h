// What the signer and the verifier both read of a package: where its parts
// lie (its entries, an old signing block after them, the central directory
// and the end record), the v1 digests of its entries, hashed on the job's
// share of the processors, and the Android version it installs on.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Text.h"
#include "package/ZipArchive.h"
#include "signing/Crypto.h"
#include "signing/v1/JarSignature.h"
#include "platform/ParallelWork.h"

namespace pendrok {

class EntryDigestCache;

namespace signing {

// Android 7.0 (API 24) verifies v2: below it a package needs v1.
inline constexpr int kFirstSdkWithoutV1 = 24;
// A signing block larger than this is none that this signer or apksigner wrote.
inline constexpr std::uint64_t kLargestSigningBlock = std::uint64_t{16} << 20;

// Where an archive's parts lie.
struct Layout {
  std::uint64_t entriesEnd = 0;        // where the entries end (an old signing block left out)
  std::uint64_t centralDirectory = 0;  // its offset
  std::uint64_t end = 0;               // the end record's offset
};

// The parts of an opened package; nullopt when they cannot be read.
std::optional<Layout> layoutOf(const ZipArchive& archive);

// The v1 digests of `entries`, hashed on the job's share of the processors;
// those `known` holds are taken from there, and those hashed here are added
// to it. nullopt when the share was stopped, or, with the first entry that
// could not be read and why in `why`, when one could not.
std::optional<std::vector<JarEntryDigest>> entryDigests(const ZipArchive& archive, crypto::HashAlgorithm algorithm,
                                                        std::vector<const ZipEntry*> entries,
                                                        EntryDigestCache* known, const WorkShare& share,
                                                        ZipOutcome& why);

}  // namespace signing

// The package's minSdkVersion from its AndroidManifest.xml (1 when it names none).
int packageMinSdk(const Text& path);

}  // namespace pendrok
