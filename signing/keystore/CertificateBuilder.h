// A self-signed X.509 v3 certificate for an RSA key, made as keytool makes
// one for a new key pair: a random positive 64-bit serial number, the issuer
// and subject the same name, SHA256withRSA, and the subject key identifier
// as its only extension.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "signing/Crypto.h"

namespace pendrok {

// One part of a distinguished name, as "CN=MyApp" names one.
struct NamePart {
  enum class Type { CommonName, OrganizationalUnit, Organization, Country };
  Type type;
  std::string value;  // printable ASCII
};

struct CertificateRequest {
  // In the order the name is written ("CN=..., OU=..., O=..., C=..."); the
  // certificate holds its parts the other way round, as X.500 orders them.
  std::vector<NamePart> name;
  std::int64_t notBefore = 0;  // seconds since 1970, UTC
  unsigned validityDays = 0;
};

// The certificate's DER bytes; nullopt when the key cannot sign.
std::optional<Bytes> selfSignedCertificate(const crypto::PrivateKey& key, const CertificateRequest& request);

// The SubjectPublicKeyInfo of an RSA key.
Bytes rsaSubjectPublicKeyInfo(const crypto::PrivateKey& key);

}  // namespace pendrok
