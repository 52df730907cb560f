#include "signing/EntryDigestCache.h"

#include "package/ZipArchive.h"

namespace pendrok {

std::optional<Bytes> EntryDigestCache::digestOf(const ZipEntry& entry, crypto::HashAlgorithm algorithm,
                                                const std::function<std::optional<Bytes>()>& hashEntry) {
  const Key key{entry.name, entry.method, entry.crc32, entry.compressedSize, entry.size, algorithm};
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto known = digests_.find(key);
    if (known == digests_.end()) break;
    if (known->second) return known->second;
    hashed_.wait(lock);  // another signing is hashing it
  }
  digests_.emplace(key, std::nullopt);
  lock.unlock();
  // What the hashing gave (nothing when it failed or threw) goes to the
  // entry's waiters; a failure leaves the entry to the next that asks.
  auto publish = [&](const std::optional<Bytes>& digest) {
    const std::lock_guard relock(mutex_);
    if (digest) {
      digests_[key] = digest;
    } else {
      digests_.erase(key);
    }
    hashed_.notify_all();
  };
  std::optional<Bytes> digest;
  try {
    digest = hashEntry();
  } catch (...) {
    publish(std::nullopt);
    throw;
  }
  publish(digest);
  return digest;
}

}  // namespace pendrok
