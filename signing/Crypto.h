// The cryptography the signer needs, over libgcrypt: digests, HMAC, the two
// password-based key derivations of keystores, the ciphers that protect keys
// in them, and RSA and ECDSA signatures. Every function may be called from
// any thread: libgcrypt is set up once (its own lock-free initialisation,
// behind a std::call_once) and each call has handles of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/Text.h"

namespace pendrok::crypto {

// Sets libgcrypt up, once; every function here calls it, and so does other
// code of the signer that calls libgcrypt itself.
void setUp();

enum class HashAlgorithm { Sha1, Sha256, Sha512 };

std::size_t hashLength(HashAlgorithm algorithm);
// The digest of the pieces, one after the other.
Bytes hash(HashAlgorithm algorithm, std::initializer_list<BytesView> pieces);
Bytes hmac(HashAlgorithm algorithm, BytesView key, BytesView data);

// A digest fed piece by piece.
class Hasher {
 public:
  explicit Hasher(HashAlgorithm algorithm);
  Hasher(Hasher&&) noexcept;
  Hasher& operator=(Hasher&&) noexcept;
  Hasher(const Hasher&) = delete;
  Hasher& operator=(const Hasher&) = delete;
  ~Hasher();
  void update(BytesView bytes);
  Bytes finish();

 private:
  void* handle_ = nullptr;
  HashAlgorithm algorithm_;
};

// PBKDF2 with HMAC over `prf`.
std::optional<Bytes> pbkdf2(HashAlgorithm prf, BytesView password, BytesView salt, std::uint64_t iterations,
                            std::size_t length);

enum class CipherAlgorithm { Aes128Cbc, Aes192Cbc, Aes256Cbc, TripleDesCbc, Rc2Cbc40, Rc2Cbc128 };
std::size_t cipherKeyLength(CipherAlgorithm algorithm);
std::size_t cipherBlockLength(CipherAlgorithm algorithm);
// Decrypts and removes the PKCS#5 padding; nullopt when the key or IV has the
// wrong length or the padding is not there (a wrong password, mostly).
std::optional<Bytes> decryptCbc(CipherAlgorithm algorithm, BytesView key, BytesView iv, BytesView data);
// Adds the PKCS#5 padding and encrypts; nullopt when the key or IV has the
// wrong length.
std::optional<Bytes> encryptCbc(CipherAlgorithm algorithm, BytesView key, BytesView iv, BytesView data);

// Bytes from libgcrypt's strong random generator (salts, IVs, serial numbers).
Bytes randomBytes(std::size_t count);

// A private key as its numbers, big-endian without sign bytes.
struct PrivateKey {
  enum class Kind { Rsa, Ec };
  Kind kind = Kind::Rsa;
  unsigned bits = 0;  // the modulus' size, or the curve's
  // RSA: n, e, d, p, q. EC (P-256 only): d, and q the public point (04 x y).
  Bytes n, e, d, p, q;
};

// Checks that the key's numbers make a key libgcrypt takes.
bool usablePrivateKey(const PrivateKey& key);

// Signs `digest` (made with `algorithm`): RSA with PKCS#1 v1.5 padding (the
// signature as long as the modulus), ECDSA as a DER SEQUENCE { r, s }.
std::optional<Bytes> signDigest(const PrivateKey& key, HashAlgorithm algorithm, BytesView digest);

// Checks a signature made as above by the key of `subjectPublicKeyInfo`
// (RSA or EC P-256, as a certificate holds it).
bool verifyDigest(BytesView subjectPublicKeyInfo, HashAlgorithm algorithm, BytesView digest, BytesView signature);

// What kind of key a SubjectPublicKeyInfo holds, and its size in bits.
struct PublicKeyKind {
  PrivateKey::Kind kind;
  unsigned bits;
};
std::optional<PublicKeyKind> publicKeyKind(BytesView subjectPublicKeyInfo);

}  // namespace pendrok::crypto
