// JKS keystores: big-endian records after the magic number, each private key
// protected by the store's own scheme (a SHA-1 keystream over the password
// and a salt, with a SHA-1 check of the key), and a keyed SHA-1 over the
// whole store at its end.
#include "signing/Der.h"
#include "signing/keystore/KeystoreFormats.h"

namespace pendrok::keystore {

namespace {

constexpr std::uint32_t kMagic = 0xfeedfeed;
constexpr std::uint32_t kPrivateKeyTag = 1;
constexpr std::uint32_t kTrustedCertificateTag = 2;
constexpr std::size_t kDigestLength = 20;

// Reads the store's fields, never past its end.
class Fields {
 public:
  explicit Fields(BytesView bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::size_t position() const { return at_; }
  std::uint32_t u32() {
    BytesView raw = take(4);
    std::uint32_t value = 0;
    for (char byte : raw) value = value << 8 | static_cast<std::uint8_t>(byte);
    return value;
  }
  std::string utf() {
    BytesView raw = take(2);
    if (!ok_) return {};
    const std::size_t length = static_cast<std::uint8_t>(raw[0]) << 8 | static_cast<std::uint8_t>(raw[1]);
    return std::string(take(length));
  }
  BytesView take(std::size_t count) {
    if (!ok_ || bytes_.size() - at_ < count) {
      ok_ = false;
      return {};
    }
    BytesView piece = bytes_.substr(at_, count);
    at_ += count;
    return piece;
  }

 private:
  BytesView bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The key protection of JKS: salt (20 bytes), the key XORed with a SHA-1
// keystream of the password, and SHA-1 of the password and the key.
std::optional<Bytes> recoverKey(BytesView protectedKey, const Text& keyPassword, KeystoreProblem& problem) {
  static const Bytes keyProtector = der::oid({1, 3, 6, 1, 4, 1, 42, 2, 17, 1, 1});
  problem = KeystoreProblem::Damaged;
  der::Reader outer(protectedKey);
  auto info = outer.expect(der::kSequence);
  if (!info) return std::nullopt;
  der::Reader fields(info->content);
  auto algorithm = fields.expect(der::kSequence);
  auto encrypted = fields.expect(der::kOctetString);
  if (!algorithm || !encrypted) return std::nullopt;
  der::Reader algorithmFields(algorithm->content);
  auto oid = algorithmFields.expect(der::kObjectIdentifier);
  if (!oid) return std::nullopt;
  if (oid->content != keyProtector) {
    problem = KeystoreProblem::UnsupportedProtection;
    return std::nullopt;
  }
  const BytesView blob = encrypted->content;
  if (blob.size() <= 2 * kDigestLength) return std::nullopt;
  const BytesView salt = blob.substr(0, kDigestLength);
  const BytesView cipherText = blob.substr(kDigestLength, blob.size() - 2 * kDigestLength);
  const BytesView check = blob.substr(blob.size() - kDigestLength);
  const Bytes password = utf16BigEndian(keyPassword);
  Bytes plain(cipherText.size(), '\0');
  Bytes stream(salt);
  for (std::size_t at = 0; at < plain.size(); at += kDigestLength) {
    stream = crypto::hash(crypto::HashAlgorithm::Sha1, {password, stream});
    for (std::size_t i = 0; i < kDigestLength && at + i < plain.size(); ++i) plain[at + i] = cipherText[at + i] ^ stream[i];
  }
  if (crypto::hash(crypto::HashAlgorithm::Sha1, {password, plain}) != check) {
    problem = KeystoreProblem::WrongKeyPassword;
    return std::nullopt;
  }
  problem = KeystoreProblem::None;
  return plain;
}

}  // namespace

Entries readJks(BytesView file, const Text& storePassword) {
  Entries entries;
  entries.problem = KeystoreProblem::Damaged;
  if (file.size() < kDigestLength) return entries;
  const BytesView body = file.substr(0, file.size() - kDigestLength);
  Fields fields(body);
  if (fields.u32() != kMagic) {
    entries.problem = KeystoreProblem::UnknownFormat;
    return entries;
  }
  const std::uint32_t version = fields.u32();
  const std::uint32_t count = fields.u32();
  if (!fields.ok() || (version != 1 && version != 2)) return entries;
  // The check comes first: with a wrong store password nothing else counts.
  if (crypto::hash(crypto::HashAlgorithm::Sha1, {utf16BigEndian(storePassword), "Mighty Aphrodite", body}) !=
      file.substr(body.size())) {
    entries.problem = KeystoreProblem::WrongStorePassword;
    return entries;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t tag = fields.u32();
    std::string alias = fields.utf();
    fields.take(8);  // the date
    if (tag == kPrivateKeyTag) {
      const BytesView protectedKey = fields.take(fields.u32());
      const std::uint32_t chainLength = fields.u32();
      KeyEntry key;
      key.alias = std::move(alias);
      for (std::uint32_t c = 0; c < chainLength && fields.ok(); ++c) {
        if (version == 2) fields.utf();  // the certificate type, X.509
        key.certificates.emplace_back(fields.take(fields.u32()));
      }
      const Bytes stored(protectedKey);
      key.decrypt = [stored](const Text& keyPassword, KeystoreProblem& problem) {
        return recoverKey(stored, keyPassword, problem);
      };
      if (fields.ok()) entries.keys.push_back(std::move(key));
    } else if (tag == kTrustedCertificateTag) {
      if (version == 2) fields.utf();
      fields.take(fields.u32());
    } else {
      return entries;
    }
    if (!fields.ok()) return entries;
  }
  if (fields.position() != body.size()) return entries;
  entries.problem = KeystoreProblem::None;
  return entries;
}

}  // namespace pendrok::keystore
