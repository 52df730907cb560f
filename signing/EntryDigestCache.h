// The v1 digests of entries that several packages made from one client hold
// alike: a batch signs every variant with the same untouched entries, which
// need hashing only once.
//
// An entry is known by its name, method, CRC-32 and sizes, as its records
// give them, and by the digest's algorithm. The key is not proof of the
// content: a digest taken from here goes into a signature, and the package's
// verification hashes every entry again from what was written, so a wrong
// one can make that verification fail, never pass.
//
// Threads: any number of signings may ask at once. The first to ask for an
// entry hashes it while the others wait for its digest (one mutex, one
// condition variable); a hashing that fails leaves the entry to the next
// that asks.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "platform/Text.h"
#include "signing/Crypto.h"

namespace pendrok {

struct ZipEntry;

class EntryDigestCache {
 public:
  // The digest of `entry`'s content with `algorithm`: the one known, or what
  // `hashEntry` gives (nullopt when it cannot read the entry, then not kept).
  std::optional<Bytes> digestOf(const ZipEntry& entry, crypto::HashAlgorithm algorithm,
                                const std::function<std::optional<Bytes>()>& hashEntry);

 private:
  using Key = std::tuple<std::string, std::uint16_t, std::uint32_t, std::uint32_t, std::uint32_t,
                         crypto::HashAlgorithm>;

  std::mutex mutex_;
  std::condition_variable hashed_;
  // nullopt while the entry is being hashed.
  std::map<Key, std::optional<Bytes>> digests_;
};

}  // namespace pendrok
