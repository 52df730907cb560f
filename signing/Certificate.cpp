#include "signing/Certificate.h"

#include "signing/Der.h"

namespace pendrok {

std::optional<CertificateFields> readCertificate(BytesView certificate) {
  der::Reader outer(certificate);
  auto whole = outer.expect(der::kSequence);
  if (!whole) return std::nullopt;
  der::Reader parts(whole->content);
  auto toBeSigned = parts.expect(der::kSequence);
  if (!toBeSigned) return std::nullopt;
  der::Reader fields(toBeSigned->content);
  fields.nextIf(der::contextTag(0));  // the version, when not v1
  auto serial = fields.expect(der::kInteger);
  auto signature = fields.expect(der::kSequence);
  auto issuer = fields.expect(der::kSequence);
  auto validity = fields.expect(der::kSequence);
  auto subject = fields.expect(der::kSequence);
  auto publicKey = fields.expect(der::kSequence);
  if (!serial || !signature || !issuer || !validity || !subject || !publicKey) return std::nullopt;
  return CertificateFields{serial->whole, issuer->whole, subject->whole, publicKey->whole};
}

}  // namespace pendrok
