// The content digest of the v2 and v3 signature schemes: the package's
// entries, its central directory and its end record (with the central
// directory's offset as it would be without a signing block), each cut into
// pieces of 1 MiB; each piece hashed with its length behind 0xa5, then all
// the pieces' digests with their count behind 0x5a. The pieces are hashed on
// every processor (or on the share of them the caller was given).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Files.h"
#include "platform/Text.h"
#include "signing/Crypto.h"
#include "platform/ParallelWork.h"

namespace pendrok {

// A part of the package: bytes of a file, then bytes in memory.
struct DigestSection {
  const platform::OpenFile* file = nullptr;
  std::uint64_t fileOffset = 0;
  std::uint64_t fileLength = 0;
  BytesView tail;  // after the file's bytes
};

// The digest of the three sections, hashed on the share's threads; nullopt
// when the file cannot be read or the share was stopped.
std::optional<Bytes> contentDigest(crypto::HashAlgorithm algorithm, const DigestSection& entries,
                                   const DigestSection& centralDirectory, const DigestSection& end,
                                   const WorkShare& share = {});

}  // namespace pendrok
