/*
 * Builds the DER bytes of a self-signed RSA certificate from the inside out. The name, the
 * validity, the public key and the one extension are encoded first and joined into the part to be
 * signed; that part is hashed with SHA-256, signed, and wrapped together with its signature. The
 * same PKCS#1 public key bytes feed both the key structure and the digest of the key identifier.
 */
#include "signing/keystore/CertificateBuilder.h"

#include "signing/Der.h"

namespace pendrok {

namespace {

Bytes attributeOid(NamePart::Type type) {
  switch (type) {
    case NamePart::Type::CommonName:
      return der::oid({2, 5, 4, 3});
    case NamePart::Type::OrganizationalUnit:
      return der::oid({2, 5, 4, 11});
    case NamePart::Type::Organization:
      return der::oid({2, 5, 4, 10});
    case NamePart::Type::Country:
      return der::oid({2, 5, 4, 6});
  }
  return {};
}

// Name: one relative name (a SET of one attribute) per part, the last part
// written first.
Bytes nameOf(const std::vector<NamePart>& parts) {
  Bytes content;
  // A name given as CN, OU, O, C is therefore encoded as C, O, OU, CN.
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    content += der::setOf({der::sequence(
        {der::objectIdentifier(attributeOid(part->type)), der::element(der::kPrintableString, part->value)})});
  }
  return der::element(der::kSequence, content);
}

Bytes rsaPublicKey(const crypto::PrivateKey& key) {
  return der::sequence({der::unsignedInteger(key.n), der::unsignedInteger(key.e)});
}

}  // namespace

Bytes rsaSubjectPublicKeyInfo(const crypto::PrivateKey& key) {
  return der::sequence(
      {der::algorithm(der::oid({1, 2, 840, 113549, 1, 1, 1}), true), der::bitString(rsaPublicKey(key))});
}

std::optional<Bytes> selfSignedCertificate(const crypto::PrivateKey& key, const CertificateRequest& request) {
  const Bytes sha256WithRsa = der::algorithm(der::oid({1, 2, 840, 113549, 1, 1, 11}), true);
  // A positive serial number of 64 random bits (its top bit cleared, so it
  // never needs a sign byte), never zero.
  Bytes serial = crypto::randomBytes(8);
  // 0x80 becomes 0x01 and 0xfe becomes 0x7f: the first byte is never zero, so the number always
  // fills its 8 bytes.
  serial[0] = static_cast<char>((serial[0] & 0x7f) | 0x01);
  const Bytes name = nameOf(request.name);
  // The 64-bit factor keeps the product from wrapping in 32 bits, which it would from 49711 days
  // on. 3650 days add 315360000 seconds.
  const std::int64_t notAfter = request.notBefore + std::int64_t{request.validityDays} * 86400;
  // The key identifier: the SHA-1 digest of the public key's bits.
  const Bytes keyIdentifier = crypto::hash(crypto::HashAlgorithm::Sha1, {rsaPublicKey(key)});
  // The octet strings nest on purpose: the inner one is the identifier (04 14 and 20 bytes), the
  // outer one the wrapper X.509 puts around an extension's value (04 16 and those 22 bytes).
  const Bytes subjectKeyIdentifier =
      der::sequence({der::objectIdentifier(der::oid({2, 5, 29, 14})), der::octetString(der::octetString(keyIdentifier))});
  const Bytes toBeSigned = der::sequence({
      der::element(der::contextTag(0), der::smallInteger(2)),  // v3
      der::unsignedInteger(serial),
      sha256WithRsa,
      name,
      der::sequence({der::certificateTime(request.notBefore), der::certificateTime(notAfter)}),
      name,
      rsaSubjectPublicKeyInfo(key),
      der::element(der::contextTag(3), der::sequence({subjectKeyIdentifier})),
  });
  const Bytes digest = crypto::hash(crypto::HashAlgorithm::Sha256, {toBeSigned});
  std::optional<Bytes> signature = crypto::signDigest(key, crypto::HashAlgorithm::Sha256, digest);
  if (!signature) return std::nullopt;
  // X.509 wants the algorithm here to equal the one inside the signed part, so both come from one
  // value.
  return der::sequence({toBeSigned, sha256WithRsa, der::bitString(*signature)});
}

}  // namespace pendrok
