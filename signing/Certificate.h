// The few fields of an X.509 certificate that signing needs, read from its
// DER bytes, which are kept and written exactly as the keystore holds them.
#pragma once

#include <optional>

#include "platform/Text.h"

namespace pendrok {

struct CertificateFields {
  BytesView serialNumber;          // the INTEGER element, whole
  BytesView issuer;                // the Name element, whole
  BytesView subject;               // the Name element, whole
  BytesView subjectPublicKeyInfo;  // the element, whole
};

// nullopt when `certificate` is no well-formed certificate.
std::optional<CertificateFields> readCertificate(BytesView certificate);

}  // namespace pendrok
