#include "signing/EntryDigestCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "package/ZipArchive.h"

namespace pendrok {
namespace {

// Equal sizes describe an uncompressed entry; the defaults let a test change one property and keep
// the rest.
ZipEntry entryNamed(std::string name, std::uint32_t crc = 0x1234, std::uint32_t size = 10) {
  ZipEntry entry;
  entry.name = std::move(name);
  entry.crc32 = crc;
  entry.compressedSize = size;
  entry.size = size;
  return entry;
}

TEST(EntryDigestCacheTest, SigningsThatAskAtOnceHashAnEntryOnceAndAllGetItsDigest) {
  EntryDigestCache cache;
  const ZipEntry entry = entryNamed("assets/bundle0.ab");
  std::atomic<int> hashings{0};
  // The pause lets the other threads arrive while the first is still hashing; one that comes later
  // must find the kept digest, so the count is 1 either way.
  auto slowHash = [&]() -> std::optional<Bytes> {
    ++hashings;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Bytes("digest");
  };
  std::vector<std::optional<Bytes>> got(6);
  {
    // Leaving this block joins the threads, so got is read only after all writes. Its six slots
    // exist beforehand and each thread writes its own.
    std::vector<std::jthread> signings;
    for (auto& slot : got) {
      signings.emplace_back([&] { slot = cache.digestOf(entry, crypto::HashAlgorithm::Sha256, slowHash); });
    }
  }
  EXPECT_EQ(hashings.load(), 1);
  for (const auto& digest : got) EXPECT_EQ(digest, Bytes("digest"));
}

TEST(EntryDigestCacheTest, AnEntryOfOtherContentOrAnotherAlgorithmIsHashedAgain) {
  EntryDigestCache cache;
  int hashings = 0;
  // Returns "a", "b", "c" and so on, so an equal result proves reuse and a different one a new
  // hashing.
  auto hash = [&]() -> std::optional<Bytes> { return Bytes(1, static_cast<char>('a' + hashings++)); };
  const ZipEntry entry = entryNamed("classes.dex");
  const Bytes first = *cache.digestOf(entry, crypto::HashAlgorithm::Sha256, hash);
  EXPECT_EQ(*cache.digestOf(entry, crypto::HashAlgorithm::Sha256, hash), first);
  struct Case {
    const char* what;
    ZipEntry entry;
    crypto::HashAlgorithm algorithm;
  };
  // Same name, checksum and full size as the first entry; only the method and compressed size
  // differ.
  ZipEntry deflated = entryNamed("classes.dex");
  deflated.method = 8;
  deflated.compressedSize = 7;
  const Case others[] = {
      {"another checksum (a variant's changed file)", entryNamed("classes.dex", 0x4321), crypto::HashAlgorithm::Sha256},
      {"another size", entryNamed("classes.dex", 0x1234, 11), crypto::HashAlgorithm::Sha256},
      {"another name", entryNamed("classes2.dex"), crypto::HashAlgorithm::Sha256},
      {"compressed", deflated, crypto::HashAlgorithm::Sha256},
      {"SHA-1 (a client for Android before 4.3)", entryNamed("classes.dex"), crypto::HashAlgorithm::Sha1},
  };
  for (const Case& other : others) {
    const int before = hashings;
    EXPECT_NE(*cache.digestOf(other.entry, other.algorithm, hash), first) << other.what;
    EXPECT_EQ(hashings, before + 1) << other.what;
  }
}

TEST(EntryDigestCacheTest, AHashingThatFailsIsNotKeptAndTheNextSigningHashesTheEntryItself) {
  EntryDigestCache cache;
  const ZipEntry entry = entryNamed("assets/a.bin");
  EXPECT_FALSE(cache.digestOf(entry, crypto::HashAlgorithm::Sha256, [] { return std::optional<Bytes>(); }));
  // The exception must reach the caller and also end the hashing, or the next call could wait for
  // a result that never comes.
  EXPECT_THROW(cache.digestOf(entry, crypto::HashAlgorithm::Sha256,
                              []() -> std::optional<Bytes> { throw std::runtime_error("read"); }),
               std::runtime_error);
  EXPECT_EQ(cache.digestOf(entry, crypto::HashAlgorithm::Sha256, [] { return std::optional<Bytes>("d"); }), Bytes("d"));
}

TEST(EntryDigestCacheTest, ASigningWaitingForAnotherHashesTheEntryItselfWhenThatOneFails) {
  EntryDigestCache cache;
  const ZipEntry entry = entryNamed("assets/a.bin");
  std::atomic<bool> firstStarted{false};
  std::optional<Bytes> second;
  // Declared after everything it refers to, so it is joined before those are destroyed.
  std::jthread first([&] {
    cache.digestOf(entry, crypto::HashAlgorithm::Sha256, [&]() -> std::optional<Bytes> {
      firstStarted = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return std::nullopt;  // could not read it
    });
  });
  while (!firstStarted) std::this_thread::yield();
  // Starts once the first hashing is under way. Should this thread be delayed past the 100 ms,
  // "mine" is still the right result, as the failure is not kept.
  second = cache.digestOf(entry, crypto::HashAlgorithm::Sha256, [] { return std::optional<Bytes>("mine"); });
  EXPECT_EQ(second, Bytes("mine"));
}

}  // namespace
}  // namespace pendrok
