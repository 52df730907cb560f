// The APK Signing Block that stands between a package's entries and its
// central directory, with the v2 and v3 signature schemes' blocks in it:
// each signs the content digest (ContentDigest.h) with the key, names the
// certificates and the public key. Written as apksigner writes it: the v2
// block notes that a v3 one exists, and padding makes the whole block a
// multiple of 4096 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Text.h"
#include "signing/Crypto.h"
#include "signing/keystore/SignerKeystore.h"

namespace pendrok {

// The signature algorithm of the v2 and v3 schemes for a key, with the
// digest it takes: RSA PKCS#1 v1.5 with SHA-256 up to 3072 bits and SHA-512
// above, ECDSA with SHA-256.
struct BlockAlgorithm {
  std::uint32_t id = 0;
  crypto::HashAlgorithm digest = crypto::HashAlgorithm::Sha256;
};
std::optional<BlockAlgorithm> blockAlgorithmFor(const crypto::PrivateKey& key);

// The whole signing block for `contentDigest`; nullopt when signing failed.
std::optional<Bytes> makeSigningBlock(const SignerKey& key, const BlockAlgorithm& algorithm,
                                      BytesView contentDigest);

// The signing block that ends right before `centralDirectoryOffset`, read
// from `tail`, the bytes before that offset (at least the block); nullopt
// when there is none or it is not well-formed. Gives each scheme block by id.
struct SchemeBlocks {
  std::uint64_t blockSize = 0;  // all of it, magic included
  std::optional<Bytes> v2;
  std::optional<Bytes> v3;
};
std::optional<SchemeBlocks> readSigningBlock(BytesView tail);
// The size of the signing block that ends at the end of `last32`, the 32
// bytes before the central directory, from its footer; nullopt without one.
std::optional<std::uint64_t> signingBlockSize(BytesView last32);

// Checks one scheme block (`v3`: of the v3 scheme) against the content
// digests of its algorithms, which `digestOf` computes: one signer, its
// signatures over its signed data with its public key, the public key that of
// its first certificate. That certificate goes to `certificate`.
bool verifySchemeBlock(BytesView schemeBlock, bool v3,
                       const std::function<std::optional<Bytes>(crypto::HashAlgorithm)>& digestOf,
                       Bytes& certificate);

}  // namespace pendrok
