#include "signing/Crypto.h"

#include <gcrypt.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "signing/Der.h"
#include "signing/GcryptValues.h"

namespace pendrok::crypto {

void setUp() {
  static std::once_flag once;
  std::call_once(once, [] {
    gcry_check_version(GCRYPT_VERSION);
    // Keys live in ordinary memory: the secure pool's fixed size and its
    // warnings would only get in the way of a desktop tool.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

namespace {

int mdAlgorithm(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::Sha1:
      return GCRY_MD_SHA1;
    case HashAlgorithm::Sha256:
      return GCRY_MD_SHA256;
    case HashAlgorithm::Sha512:
      return GCRY_MD_SHA512;
  }
  return GCRY_MD_SHA256;
}

const char* mdName(HashAlgorithm algorithm) {
  switch (algorithm) {
    case HashAlgorithm::Sha1:
      return "sha1";
    case HashAlgorithm::Sha256:
      return "sha256";
    case HashAlgorithm::Sha512:
      return "sha512";
  }
  return "sha256";
}

Bytes leftPadded(Bytes magnitude, std::size_t length) {
  if (magnitude.size() < length) magnitude.insert(0, length - magnitude.size(), '\0');
  return magnitude;
}

const Bytes& p256Oid() {
  static const Bytes oid = der::oid({1, 2, 840, 10045, 3, 1, 7});
  return oid;
}
const Bytes& rsaOid() {
  static const Bytes oid = der::oid({1, 2, 840, 113549, 1, 1, 1});
  return oid;
}
const Bytes& ecOid() {
  static const Bytes oid = der::oid({1, 2, 840, 10045, 2, 1});
  return oid;
}

// The private key as libgcrypt takes it. RSA wants p < q and u = p⁻¹ mod q.
Sexp privateKeySexp(const PrivateKey& key) {
  gcry_sexp_t sexp = nullptr;
  if (key.kind == PrivateKey::Kind::Ec) {
    if (key.q.empty()) {
      gcry_sexp_build(&sexp, nullptr, "(private-key(ecc(curve \"NIST P-256\")(d%b)))", static_cast<int>(key.d.size()),
                      key.d.data());
    } else {
      gcry_sexp_build(&sexp, nullptr, "(private-key(ecc(curve \"NIST P-256\")(q%b)(d%b)))",
                      static_cast<int>(key.q.size()), key.q.data(), static_cast<int>(key.d.size()), key.d.data());
    }
    return Sexp(sexp);
  }
  Mpi p = mpiOf(key.p);
  Mpi q = mpiOf(key.q);
  if (!p.value || !q.value) return Sexp();
  if (gcry_mpi_cmp(p.value, q.value) > 0) std::swap(p.value, q.value);
  Mpi u(gcry_mpi_new(0));
  if (!gcry_mpi_invm(u.value, p.value, q.value)) return Sexp();
  gcry_sexp_build(&sexp, nullptr, "(private-key(rsa(n%b)(e%b)(d%b)(p%m)(q%m)(u%m)))", static_cast<int>(key.n.size()),
                  key.n.data(), static_cast<int>(key.e.size()), key.e.data(), static_cast<int>(key.d.size()),
                  key.d.data(), p.value, q.value, u.value);
  return Sexp(sexp);
}

Sexp digestSexp(PrivateKey::Kind kind, HashAlgorithm algorithm, BytesView digest) {
  gcry_sexp_t sexp = nullptr;
  if (kind == PrivateKey::Kind::Rsa) {
    gcry_sexp_build(&sexp, nullptr, "(data(flags pkcs1)(hash %s %b))", mdName(algorithm),
                    static_cast<int>(digest.size()), digest.data());
  } else {
    gcry_sexp_build(&sexp, nullptr, "(data(flags raw)(value %b))", static_cast<int>(digest.size()), digest.data());
  }
  return Sexp(sexp);
}

struct PublicKey {
  PrivateKey::Kind kind;
  unsigned bits;
  Bytes n, e;  // RSA
  Bytes point;  // EC: 04 x y
};

std::optional<PublicKey> readPublicKey(BytesView subjectPublicKeyInfo) {
  der::Reader outer(subjectPublicKeyInfo);
  auto info = outer.expect(der::kSequence);
  if (!info) return std::nullopt;
  der::Reader fields(info->content);
  auto algorithm = fields.expect(der::kSequence);
  auto bits = fields.expect(der::kBitString);
  if (!algorithm || !bits || bits->content.empty() || bits->content[0] != '\0') return std::nullopt;
  der::Reader algorithmFields(algorithm->content);
  auto oid = algorithmFields.expect(der::kObjectIdentifier);
  if (!oid) return std::nullopt;
  const BytesView key = bits->content.substr(1);
  if (oid->content == rsaOid()) {
    der::Reader keyReader(key);
    auto numbers = keyReader.expect(der::kSequence);
    if (!numbers) return std::nullopt;
    der::Reader numberReader(numbers->content);
    auto n = numberReader.expect(der::kInteger);
    auto e = numberReader.expect(der::kInteger);
    if (!n || !e) return std::nullopt;
    PublicKey result{PrivateKey::Kind::Rsa, 0, Bytes(der::unsignedMagnitude(n->content)),
                     Bytes(der::unsignedMagnitude(e->content)), {}};
    Mpi modulus = mpiOf(result.n);
    if (!modulus.value) return std::nullopt;
    result.bits = gcry_mpi_get_nbits(modulus.value);
    return result;
  }
  if (oid->content == ecOid()) {
    auto curve = algorithmFields.expect(der::kObjectIdentifier);
    if (!curve || curve->content != p256Oid() || key.size() != 65 || key[0] != 0x04) return std::nullopt;
    return PublicKey{PrivateKey::Kind::Ec, 256, {}, {}, Bytes(key)};
  }
  return std::nullopt;
}

}  // namespace

std::size_t hashLength(HashAlgorithm algorithm) { return gcry_md_get_algo_dlen(mdAlgorithm(algorithm)); }

Bytes hash(HashAlgorithm algorithm, std::initializer_list<BytesView> pieces) {
  setUp();
  std::vector<gcry_buffer_t> buffers;
  for (BytesView piece : pieces) {
    gcry_buffer_t buffer{};
    buffer.size = piece.size();
    buffer.len = piece.size();
    buffer.data = const_cast<char*>(piece.data());
    buffers.push_back(buffer);
  }
  Bytes digest(hashLength(algorithm), '\0');
  gcry_md_hash_buffers(mdAlgorithm(algorithm), 0, digest.data(), buffers.data(), static_cast<int>(buffers.size()));
  return digest;
}

Bytes hmac(HashAlgorithm algorithm, BytesView key, BytesView data) {
  setUp();
  gcry_md_hd_t handle = nullptr;
  if (gcry_md_open(&handle, mdAlgorithm(algorithm), GCRY_MD_FLAG_HMAC) != 0) return {};
  gcry_md_setkey(handle, key.data(), key.size());
  gcry_md_write(handle, data.data(), data.size());
  Bytes mac(reinterpret_cast<const char*>(gcry_md_read(handle, 0)), hashLength(algorithm));
  gcry_md_close(handle);
  return mac;
}

Hasher::Hasher(HashAlgorithm algorithm) : algorithm_(algorithm) {
  setUp();
  gcry_md_hd_t handle = nullptr;
  gcry_md_open(&handle, mdAlgorithm(algorithm), 0);
  handle_ = handle;
}
Hasher::Hasher(Hasher&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)), algorithm_(other.algorithm_) {}
Hasher& Hasher::operator=(Hasher&& other) noexcept {
  std::swap(handle_, other.handle_);
  algorithm_ = other.algorithm_;
  return *this;
}
Hasher::~Hasher() { gcry_md_close(static_cast<gcry_md_hd_t>(handle_)); }

void Hasher::update(BytesView bytes) { gcry_md_write(static_cast<gcry_md_hd_t>(handle_), bytes.data(), bytes.size()); }

Bytes Hasher::finish() {
  auto handle = static_cast<gcry_md_hd_t>(handle_);
  return Bytes(reinterpret_cast<const char*>(gcry_md_read(handle, 0)), hashLength(algorithm_));
}

std::optional<Bytes> pbkdf2(HashAlgorithm prf, BytesView password, BytesView salt, std::uint64_t iterations,
                            std::size_t length) {
  setUp();
  if (iterations == 0 || length == 0) return std::nullopt;
  Bytes key(length, '\0');
  if (gcry_kdf_derive(password.data(), password.size(), GCRY_KDF_PBKDF2, mdAlgorithm(prf), salt.data(), salt.size(),
                      static_cast<unsigned long>(iterations), length, key.data()) != 0) {
    return std::nullopt;
  }
  return key;
}

namespace {
int cipherId(CipherAlgorithm algorithm) {
  switch (algorithm) {
    case CipherAlgorithm::Aes128Cbc:
      return GCRY_CIPHER_AES128;
    case CipherAlgorithm::Aes192Cbc:
      return GCRY_CIPHER_AES192;
    case CipherAlgorithm::Aes256Cbc:
      return GCRY_CIPHER_AES256;
    case CipherAlgorithm::TripleDesCbc:
      return GCRY_CIPHER_3DES;
    case CipherAlgorithm::Rc2Cbc40:
      return GCRY_CIPHER_RFC2268_40;
    case CipherAlgorithm::Rc2Cbc128:
      return GCRY_CIPHER_RFC2268_128;
  }
  return GCRY_CIPHER_AES256;
}
}  // namespace

std::size_t cipherKeyLength(CipherAlgorithm algorithm) {
  switch (algorithm) {
    case CipherAlgorithm::Aes128Cbc:
      return 16;
    case CipherAlgorithm::Aes192Cbc:
      return 24;
    case CipherAlgorithm::Aes256Cbc:
      return 32;
    case CipherAlgorithm::TripleDesCbc:
      return 24;
    case CipherAlgorithm::Rc2Cbc40:
      return 5;
    case CipherAlgorithm::Rc2Cbc128:
      return 16;
  }
  return 0;
}

std::size_t cipherBlockLength(CipherAlgorithm algorithm) {
  switch (algorithm) {
    case CipherAlgorithm::Aes128Cbc:
    case CipherAlgorithm::Aes192Cbc:
    case CipherAlgorithm::Aes256Cbc:
      return 16;
    default:
      return 8;
  }
}

std::optional<Bytes> decryptCbc(CipherAlgorithm algorithm, BytesView key, BytesView iv, BytesView data) {
  setUp();
  const std::size_t block = cipherBlockLength(algorithm);
  if (key.size() != cipherKeyLength(algorithm) || iv.size() != block || data.empty() || data.size() % block != 0) {
    return std::nullopt;
  }
  gcry_cipher_hd_t handle = nullptr;
  if (gcry_cipher_open(&handle, cipherId(algorithm), GCRY_CIPHER_MODE_CBC, 0) != 0) return std::nullopt;
  Bytes plain(data.size(), '\0');
  const bool decrypted = gcry_cipher_setkey(handle, key.data(), key.size()) == 0 &&
                         gcry_cipher_setiv(handle, iv.data(), iv.size()) == 0 &&
                         gcry_cipher_decrypt(handle, plain.data(), plain.size(), data.data(), data.size()) == 0;
  gcry_cipher_close(handle);
  if (!decrypted) return std::nullopt;
  const auto padding = static_cast<std::uint8_t>(plain.back());
  if (padding == 0 || padding > block) return std::nullopt;
  for (std::size_t i = plain.size() - padding; i < plain.size(); ++i) {
    if (static_cast<std::uint8_t>(plain[i]) != padding) return std::nullopt;
  }
  plain.resize(plain.size() - padding);
  return plain;
}

std::optional<Bytes> encryptCbc(CipherAlgorithm algorithm, BytesView key, BytesView iv, BytesView data) {
  setUp();
  const std::size_t block = cipherBlockLength(algorithm);
  if (key.size() != cipherKeyLength(algorithm) || iv.size() != block) return std::nullopt;
  const std::size_t padding = block - data.size() % block;
  Bytes plain(data);
  plain.append(padding, static_cast<char>(padding));
  gcry_cipher_hd_t handle = nullptr;
  if (gcry_cipher_open(&handle, cipherId(algorithm), GCRY_CIPHER_MODE_CBC, 0) != 0) return std::nullopt;
  Bytes encrypted(plain.size(), '\0');
  const bool done = gcry_cipher_setkey(handle, key.data(), key.size()) == 0 &&
                    gcry_cipher_setiv(handle, iv.data(), iv.size()) == 0 &&
                    gcry_cipher_encrypt(handle, encrypted.data(), encrypted.size(), plain.data(), plain.size()) == 0;
  gcry_cipher_close(handle);
  if (!done) return std::nullopt;
  return encrypted;
}

Bytes randomBytes(std::size_t count) {
  setUp();
  Bytes bytes(count, '\0');
  if (count > 0) gcry_randomize(bytes.data(), count, GCRY_STRONG_RANDOM);
  return bytes;
}

bool usablePrivateKey(const PrivateKey& key) {
  setUp();
  Sexp sexp = privateKeySexp(key);
  if (!sexp.value) return false;
  if (key.kind == PrivateKey::Kind::Rsa) return gcry_pk_testkey(sexp.value) == 0;
  return key.d.size() <= 32;
}

std::optional<Bytes> signDigest(const PrivateKey& key, HashAlgorithm algorithm, BytesView digest) {
  setUp();
  Sexp keySexp = privateKeySexp(key);
  Sexp data = digestSexp(key.kind, algorithm, digest);
  if (!keySexp.value || !data.value) return std::nullopt;
  gcry_sexp_t signature = nullptr;
  if (gcry_pk_sign(&signature, data.value, keySexp.value) != 0) return std::nullopt;
  Sexp result(signature);
  if (key.kind == PrivateKey::Kind::Rsa) {
    std::optional<Bytes> s = numberIn(result.value, "s");
    if (!s) return std::nullopt;
    return leftPadded(*s, (key.bits + 7) / 8);
  }
  std::optional<Bytes> r = numberIn(result.value, "r");
  std::optional<Bytes> s = numberIn(result.value, "s");
  if (!r || !s) return std::nullopt;
  return der::sequence({der::unsignedInteger(*r), der::unsignedInteger(*s)});
}

bool verifyDigest(BytesView subjectPublicKeyInfo, HashAlgorithm algorithm, BytesView digest, BytesView signature) {
  setUp();
  std::optional<PublicKey> key = readPublicKey(subjectPublicKeyInfo);
  if (!key) return false;
  gcry_sexp_t keySexp = nullptr;
  gcry_sexp_t signatureSexp = nullptr;
  if (key->kind == PrivateKey::Kind::Rsa) {
    gcry_sexp_build(&keySexp, nullptr, "(public-key(rsa(n%b)(e%b)))", static_cast<int>(key->n.size()), key->n.data(),
                    static_cast<int>(key->e.size()), key->e.data());
    gcry_sexp_build(&signatureSexp, nullptr, "(sig-val(rsa(s%b)))", static_cast<int>(signature.size()),
                    signature.data());
  } else {
    der::Reader reader(signature);
    auto pair = reader.expect(der::kSequence);
    if (!pair || !reader.atEnd()) return false;
    der::Reader numbers(pair->content);
    auto r = numbers.expect(der::kInteger);
    auto s = numbers.expect(der::kInteger);
    if (!r || !s || !numbers.atEnd()) return false;
    const BytesView rBytes = der::unsignedMagnitude(r->content);
    const BytesView sBytes = der::unsignedMagnitude(s->content);
    gcry_sexp_build(&keySexp, nullptr, "(public-key(ecc(curve \"NIST P-256\")(q%b)))",
                    static_cast<int>(key->point.size()), key->point.data());
    gcry_sexp_build(&signatureSexp, nullptr, "(sig-val(ecdsa(r%b)(s%b)))", static_cast<int>(rBytes.size()),
                    rBytes.data(), static_cast<int>(sBytes.size()), sBytes.data());
  }
  Sexp keyHolder(keySexp);
  Sexp signatureHolder(signatureSexp);
  Sexp data = digestSexp(key->kind, algorithm, digest);
  if (!keySexp || !signatureSexp || !data.value) return false;
  return gcry_pk_verify(signatureSexp, data.value, keySexp) == 0;
}

std::optional<PublicKeyKind> publicKeyKind(BytesView subjectPublicKeyInfo) {
  std::optional<PublicKey> key = readPublicKey(subjectPublicKeyInfo);
  if (!key) return std::nullopt;
  return PublicKeyKind{key->kind, key->bits};
}

}  // namespace pendrok::crypto
