// What the keystore readers of each format share: the key entries they find,
// before the chosen one is decrypted, and the pieces of PKCS#8 and PKCS#12
// that both formats use.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "signing/Crypto.h"
#include "signing/keystore/SignerKeystore.h"

namespace pendrok::keystore {

// A private key entry as a keystore holds it.
struct KeyEntry {
  std::string alias;
  std::vector<Bytes> certificates;  // the chain, the key's certificate first
  // Decrypts the key with the key password into a PKCS#8 PrivateKeyInfo;
  // nullopt with the problem when it cannot.
  std::function<std::optional<Bytes>(const Text& keyPassword, KeystoreProblem& problem)> decrypt;
};

struct Entries {
  std::vector<KeyEntry> keys;
  KeystoreProblem problem = KeystoreProblem::None;
};

// The readers check the store's integrity with the store password first.
Entries readPkcs12(BytesView file, const Text& storePassword);
Entries readJks(BytesView file, const Text& storePassword);

// Encryption iterations above this are refused: a damaged count must not
// keep the signing busy for hours.
constexpr std::uint64_t kMostIterations = std::uint64_t{1} << 22;

// The key of a PKCS#8 PrivateKeyInfo.
std::optional<crypto::PrivateKey> readPrivateKeyInfo(BytesView info, KeystoreProblem& problem);
// An RSA key as a PKCS#8 PrivateKeyInfo (version 0, no attributes); nullopt
// when its numbers do not make a key.
std::optional<Bytes> rsaPrivateKeyInfo(const crypto::PrivateKey& key);

// The PKCS#12 key derivation over `algorithm`: `id` 1 for a key, 2 for an
// IV, 3 for a MAC key; `password` as BMP bytes with two zero bytes after it.
Bytes pkcs12Derive(crypto::HashAlgorithm algorithm, std::uint8_t id, BytesView password, BytesView salt,
                   std::uint64_t iterations, std::size_t length);

// UTF-16 big-endian code units of the password, as JKS and the PKCS#12
// derivation (with two zero bytes after it) take it.
Bytes utf16BigEndian(const Text& password);

}  // namespace pendrok::keystore
