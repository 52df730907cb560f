#include "signing/v2v3/SigningBlock.h"

#include <algorithm>

#include "package/LittleEndian.h"
#include "signing/Certificate.h"

namespace pendrok {

namespace {

constexpr std::uint32_t kV2BlockId = 0x7109871a;
constexpr std::uint32_t kV3BlockId = 0xf05368c0;
constexpr std::uint32_t kPaddingBlockId = 0x42726577;
// Tells a v2 verifier that a v3 signature was there too, so that stripping
// it is noticed.
constexpr std::uint32_t kStrippingProtectionId = 0xbeeff00d;
constexpr std::uint32_t kV3SchemeNumber = 3;
// The lowest version each signature algorithm here is verified on, Android
// 7.0, as apksigner states it (Android reads v3 from 9 on).
constexpr std::uint32_t kV3MinSdk = 24;
constexpr std::uint32_t kV3MaxSdk = 0x7fffffff;
constexpr char kMagic[] = "APK Sig Block 42";
constexpr std::size_t kMagicLength = 16;
constexpr std::uint64_t kPage = 4096;

constexpr std::uint32_t kRsaSha256 = 0x0103;
constexpr std::uint32_t kRsaSha512 = 0x0104;
constexpr std::uint32_t kEcdsaSha256 = 0x0201;
constexpr std::uint32_t kEcdsaSha512 = 0x0202;

using little_endian::append32;
using little_endian::append64;

Bytes prefixed(BytesView value) {
  Bytes out;
  append32(out, static_cast<std::uint32_t>(value.size()));
  out += value;
  return out;
}

// Reads the little-endian, length-prefixed fields of a block.
class Fields {
 public:
  explicit Fields(BytesView bytes) : rest_(bytes) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return rest_.empty(); }
  std::uint32_t u32() {
    if (!ok_ || rest_.size() < 4) return fail();
    const std::uint32_t value = little_endian::read32(rest_.data());
    rest_.remove_prefix(4);
    return value;
  }
  BytesView prefixed() {
    const std::uint32_t length = u32();
    if (!ok_ || rest_.size() < length) {
      fail();
      return {};
    }
    BytesView value = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return value;
  }

 private:
  std::uint32_t fail() {
    ok_ = false;
    rest_ = {};
    return 0;
  }
  BytesView rest_;
  bool ok_ = true;
};

std::uint64_t read64(BytesView at) { return little_endian::read64(at.data()); }

std::optional<crypto::HashAlgorithm> digestOfAlgorithm(std::uint32_t id) {
  switch (id) {
    case kRsaSha256:
    case kEcdsaSha256:
      return crypto::HashAlgorithm::Sha256;
    case kRsaSha512:
    case kEcdsaSha512:
      return crypto::HashAlgorithm::Sha512;
    default:
      return std::nullopt;
  }
}

std::optional<Bytes> signerOf(const SignerKey& key, const BlockAlgorithm& algorithm, BytesView contentDigest,
                              bool v3) {
  std::optional<CertificateFields> certificate = readCertificate(key.certificates.front());
  if (!certificate) return std::nullopt;
  Bytes digest;
  append32(digest, algorithm.id);
  digest += prefixed(contentDigest);
  Bytes certificates;
  for (const Bytes& each : key.certificates) certificates += prefixed(each);
  Bytes attributes;
  if (!v3) {
    Bytes attribute;
    append32(attribute, kStrippingProtectionId);
    append32(attribute, kV3SchemeNumber);
    attributes = prefixed(attribute);
  }
  Bytes signedData = prefixed(prefixed(digest)) + prefixed(certificates);
  if (v3) {
    append32(signedData, kV3MinSdk);
    append32(signedData, kV3MaxSdk);
  }
  signedData += prefixed(attributes);
  // apksigner ends the v2 signed data with one more, empty field.
  if (!v3) append32(signedData, 0);

  std::optional<Bytes> signature =
      crypto::signDigest(key.key, algorithm.digest, crypto::hash(algorithm.digest, {signedData}));
  if (!signature) return std::nullopt;
  Bytes signatureRecord;
  append32(signatureRecord, algorithm.id);
  signatureRecord += prefixed(*signature);

  Bytes signer = prefixed(signedData);
  if (v3) {
    append32(signer, kV3MinSdk);
    append32(signer, kV3MaxSdk);
  }
  signer += prefixed(prefixed(signatureRecord));
  signer += prefixed(certificate->subjectPublicKeyInfo);
  return prefixed(prefixed(signer));
}

}  // namespace

std::optional<BlockAlgorithm> blockAlgorithmFor(const crypto::PrivateKey& key) {
  if (key.kind == crypto::PrivateKey::Kind::Ec) return BlockAlgorithm{kEcdsaSha256, crypto::HashAlgorithm::Sha256};
  if (key.bits <= 3072) return BlockAlgorithm{kRsaSha256, crypto::HashAlgorithm::Sha256};
  return BlockAlgorithm{kRsaSha512, crypto::HashAlgorithm::Sha512};
}

std::optional<Bytes> makeSigningBlock(const SignerKey& key, const BlockAlgorithm& algorithm,
                                      BytesView contentDigest) {
  std::optional<Bytes> v2 = signerOf(key, algorithm, contentDigest, false);
  std::optional<Bytes> v3 = signerOf(key, algorithm, contentDigest, true);
  if (!v2 || !v3) return std::nullopt;
  Bytes pairs;
  for (const auto& [id, value] : {std::pair{kV2BlockId, &*v2}, std::pair{kV3BlockId, &*v3}}) {
    append64(pairs, 4 + value->size());
    append32(pairs, id);
    pairs += *value;
  }
  std::uint64_t total = 8 + pairs.size() + 8 + kMagicLength;
  if (total % kPage != 0) {
    std::uint64_t padding = kPage - total % kPage;
    if (padding < 12) padding += kPage;
    append64(pairs, padding - 8);
    append32(pairs, kPaddingBlockId);
    pairs.append(static_cast<std::size_t>(padding - 12), '\0');
    total += padding;
  }
  Bytes block;
  append64(block, total - 8);
  block += pairs;
  append64(block, total - 8);
  block.append(kMagic, kMagicLength);
  return block;
}

std::optional<std::uint64_t> signingBlockSize(BytesView last32) {
  if (last32.size() < 24 || last32.substr(last32.size() - kMagicLength) != BytesView(kMagic, kMagicLength)) {
    return std::nullopt;
  }
  const std::uint64_t size = read64(last32.substr(last32.size() - 24));
  if (size < 24 || size > (std::uint64_t{1} << 31)) return std::nullopt;
  return size + 8;
}

std::optional<SchemeBlocks> readSigningBlock(BytesView tail) {
  std::optional<std::uint64_t> size = signingBlockSize(tail.substr(tail.size() >= 24 ? tail.size() - 24 : 0));
  if (!size || *size > tail.size()) return std::nullopt;
  const BytesView block = tail.substr(tail.size() - static_cast<std::size_t>(*size));
  if (read64(block) != *size - 8) return std::nullopt;
  BytesView pairs = block.substr(8, block.size() - 8 - 24);
  SchemeBlocks blocks;
  blocks.blockSize = *size;
  while (!pairs.empty()) {
    if (pairs.size() < 12) return std::nullopt;
    const std::uint64_t length = read64(pairs);
    if (length < 4 || length > pairs.size() - 8) return std::nullopt;
    Fields idField(pairs.substr(8, 4));
    const std::uint32_t id = idField.u32();
    const BytesView value = pairs.substr(12, static_cast<std::size_t>(length - 4));
    if (id == kV2BlockId) blocks.v2 = Bytes(value);
    if (id == kV3BlockId) blocks.v3 = Bytes(value);
    pairs.remove_prefix(static_cast<std::size_t>(8 + length));
  }
  return blocks;
}

bool verifySchemeBlock(BytesView schemeBlock, bool v3,
                       const std::function<std::optional<Bytes>(crypto::HashAlgorithm)>& digestOf,
                       Bytes& certificate) {
  Fields block(schemeBlock);
  Fields signers(block.prefixed());
  if (!block.ok() || !block.atEnd()) return false;
  const BytesView signerBytes = signers.prefixed();
  if (!signers.ok() || !signers.atEnd()) return false;  // one signer
  Fields signer(signerBytes);
  const BytesView signedData = signer.prefixed();
  if (v3) {
    signer.u32();
    signer.u32();
  }
  Fields signatures(signer.prefixed());
  const BytesView publicKey = signer.prefixed();
  if (!signer.ok()) return false;

  // Every signature over the signed data verifies with the public key.
  std::vector<std::uint32_t> signedWith;
  while (!signatures.atEnd()) {
    Fields record(signatures.prefixed());
    const std::uint32_t id = record.u32();
    const BytesView signature = record.prefixed();
    std::optional<crypto::HashAlgorithm> digest = digestOfAlgorithm(id);
    if (!signatures.ok() || !record.ok() || !digest ||
        !crypto::verifyDigest(publicKey, *digest, crypto::hash(*digest, {signedData}), signature)) {
      return false;
    }
    signedWith.push_back(id);
  }
  if (signedWith.empty()) return false;

  Fields data(signedData);
  Fields digests(data.prefixed());
  Fields certificates(data.prefixed());
  if (!data.ok()) return false;
  // The digests are those of the signatures' algorithms, and right.
  std::size_t digestCount = 0;
  while (!digests.atEnd()) {
    Fields record(digests.prefixed());
    const std::uint32_t id = record.u32();
    const BytesView value = record.prefixed();
    std::optional<crypto::HashAlgorithm> algorithm = digestOfAlgorithm(id);
    if (!digests.ok() || !record.ok() || !algorithm) return false;
    if (std::find(signedWith.begin(), signedWith.end(), id) == signedWith.end()) return false;
    std::optional<Bytes> actual = digestOf(*algorithm);
    if (!actual || *actual != value) return false;
    ++digestCount;
  }
  if (digestCount != signedWith.size()) return false;
  const BytesView first = certificates.prefixed();
  std::optional<CertificateFields> fields = readCertificate(first);
  if (!certificates.ok() || !fields || fields->subjectPublicKeyInfo != publicKey) return false;
  certificate = Bytes(first);
  return true;
}

}  // namespace pendrok
