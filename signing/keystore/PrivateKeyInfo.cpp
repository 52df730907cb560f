// PKCS#8 PrivateKeyInfo: an RSA key (PKCS#1 RSAPrivateKey) or an EC key
// (SEC 1 ECPrivateKey) on P-256.
#include "signing/Der.h"
#include "signing/keystore/KeyGeneration.h"
#include "signing/keystore/KeystoreFormats.h"

namespace pendrok::keystore {

namespace {

// Takes the first six integers: version, n, e, d, p and q. The version must be present but its
// value is not compared, and the CRT numbers after q are left unread, since rsaPrivateKeyInfo
// computes them again when it writes a key.
std::optional<crypto::PrivateKey> readRsa(BytesView key) {
  der::Reader outer(key);
  auto sequence = outer.expect(der::kSequence);
  if (!sequence) return std::nullopt;
  der::Reader fields(sequence->content);
  std::optional<der::Element> numbers[6];
  for (auto& number : numbers) {
    number = fields.expect(der::kInteger);
    if (!number) return std::nullopt;
  }
  crypto::PrivateKey result;
  result.kind = crypto::PrivateKey::Kind::Rsa;
  result.n = Bytes(der::unsignedMagnitude(numbers[1]->content));
  result.e = Bytes(der::unsignedMagnitude(numbers[2]->content));
  result.d = Bytes(der::unsignedMagnitude(numbers[3]->content));
  result.p = Bytes(der::unsignedMagnitude(numbers[4]->content));
  result.q = Bytes(der::unsignedMagnitude(numbers[5]->content));
  // The length computed below needs a nonzero top byte, and with an empty modulus size() - 1 would
  // wrap around.
  if (result.n.empty() || result.n[0] == '\0') return std::nullopt;
  unsigned topBits = 0;
  // Counts the significant bits of the top byte. A 256-byte modulus starting with 0xC1 gives 8, so
  // 255 * 8 + 8 = 2048 bits; starting with 0x01 it would give 2041.
  for (auto top = static_cast<std::uint8_t>(result.n[0]); top != 0; top >>= 1) ++topBits;
  result.bits = static_cast<unsigned>((result.n.size() - 1) * 8 + topBits);
  return result;
}

// unsupportedCurve comes in with what the caller found in the algorithm identifier. It is only
// ever raised here, never cleared, so either place naming another curve is enough to refuse the
// key.
std::optional<crypto::PrivateKey> readEc(BytesView key, bool& unsupportedCurve) {
  static const Bytes p256 = der::oid({1, 2, 840, 10045, 3, 1, 7});
  der::Reader outer(key);
  auto sequence = outer.expect(der::kSequence);
  if (!sequence) return std::nullopt;
  der::Reader fields(sequence->content);
  auto version = fields.expect(der::kInteger);
  auto secret = fields.expect(der::kOctetString);
  // A P-256 secret fits in 32 bytes. A shorter one is accepted and kept at its own length, without
  // padding.
  if (!version || !secret || secret->content.empty() || secret->content.size() > 32) return std::nullopt;
  crypto::PrivateKey result;
  result.kind = crypto::PrivateKey::Kind::Ec;
  result.bits = 256;
  result.d = Bytes(secret->content);
  if (auto parameters = fields.nextIf(der::contextTag(0))) {
    der::Reader curve(parameters->content);
    auto oid = curve.expect(der::kObjectIdentifier);
    if (!oid || oid->content != p256) unsupportedCurve = true;
  }
  if (auto publicKey = fields.nextIf(der::contextTag(1))) {
    der::Reader bits(publicKey->content);
    auto point = bits.expect(der::kBitString);
    // The 66 bytes are the count of unused bits, which must be zero, and 65 bytes of point: one
    // format byte and two 32-byte coordinates. Without such a point q stays empty and the key is
    // still returned. For an EC key q holds the public point, not a prime as for RSA.
    if (point && point->content.size() == 66 && point->content[0] == '\0') result.q = Bytes(point->content.substr(1));
  }
  return result;
}

}  // namespace

std::optional<crypto::PrivateKey> readPrivateKeyInfo(BytesView info, KeystoreProblem& problem) {
  static const Bytes rsa = der::oid({1, 2, 840, 113549, 1, 1, 1});
  static const Bytes ec = der::oid({1, 2, 840, 10045, 2, 1});
  static const Bytes p256 = der::oid({1, 2, 840, 10045, 3, 1, 7});
  // Set before any parsing, so that each early return below reports damage unless it names another
  // reason. It becomes None only once the key has passed every check.
  problem = KeystoreProblem::Damaged;
  der::Reader outer(info);
  auto sequence = outer.expect(der::kSequence);
  if (!sequence) return std::nullopt;
  der::Reader fields(sequence->content);
  auto version = fields.expect(der::kInteger);
  auto algorithm = fields.expect(der::kSequence);
  auto key = fields.expect(der::kOctetString);
  if (!version || !algorithm || !key) return std::nullopt;
  der::Reader algorithmFields(algorithm->content);
  auto oid = algorithmFields.expect(der::kObjectIdentifier);
  if (!oid) return std::nullopt;
  std::optional<crypto::PrivateKey> result;
  if (oid->content == rsa) {
    result = readRsa(key->content);
  } else if (oid->content == ec) {
    auto curve = algorithmFields.nextIf(der::kObjectIdentifier);
    bool unsupportedCurve = curve && curve->content != p256;
    result = readEc(key->content, unsupportedCurve);
    // Tested before the result, because a key on a larger curve can fail in readEc for its length
    // alone. A 48-byte secret returns nullopt there, yet the reason reported should be the curve
    // the algorithm named, not damage.
    if (unsupportedCurve) {
      problem = KeystoreProblem::UnsupportedKey;
      return std::nullopt;
    }
  } else {
    problem = KeystoreProblem::UnsupportedKey;
    return std::nullopt;
  }
  if (!result || !crypto::usablePrivateKey(*result)) return std::nullopt;
  problem = KeystoreProblem::None;
  return result;
}

// The counterpart of readRsa: the first six integers stand in the order it reads them, followed by
// both CRT exponents and the coefficient. Gives nullopt when the CRT numbers cannot be computed
// from the key.
std::optional<Bytes> rsaPrivateKeyInfo(const crypto::PrivateKey& key) {
  std::optional<crypto::RsaCrtNumbers> crt = crypto::rsaCrtNumbers(key);
  if (!crt) return std::nullopt;
  const Bytes rsaPrivateKey = der::sequence({der::smallInteger(0), der::unsignedInteger(key.n),
                                             der::unsignedInteger(key.e), der::unsignedInteger(key.d),
                                             der::unsignedInteger(key.p), der::unsignedInteger(key.q),
                                             der::unsignedInteger(crt->exponent1), der::unsignedInteger(crt->exponent2),
                                             der::unsignedInteger(crt->coefficient)});
  return der::sequence({der::smallInteger(0), der::algorithm(der::oid({1, 2, 840, 113549, 1, 1, 1}), true),
                        der::octetString(rsaPrivateKey)});
}

// High byte first for each code unit, so "ab" becomes 00 61 00 62. No terminator is added;
// writePkcs12 appends the two zero bytes itself.
Bytes utf16BigEndian(const Text& password) {
  Bytes out;
  for (char16_t unit : password) {
    out.push_back(static_cast<char>(unit >> 8));
    out.push_back(static_cast<char>(unit & 0xff));
  }
  return out;
}

}  // namespace pendrok::keystore
