/*
 * Creates a new signing keystore in memory and, if asked, puts it on disk. The key is generated
 * first, then encoded as PKCS#8, certified by itself and encrypted into a PKCS#12 file; each step
 * needs the result of the one before, and the first that fails sets the message and ends the work.
 */
#include "signing/keystore/OwnKeystore.h"

#include <chrono>

#include "platform/Files.h"
#include "signing/keystore/CertificateBuilder.h"
#include "signing/keystore/KeyGeneration.h"
#include "signing/keystore/KeystoreFormats.h"
#include "signing/keystore/Pkcs12Writer.h"

namespace pendrok {

std::optional<Bytes> makeOwnKeystore(const Text& password, std::int64_t nowMilliseconds, Text& failure) {
  std::optional<crypto::PrivateKey> key = crypto::generateRsaKey(2048);
  std::optional<Bytes> privateKeyInfo = key ? keystore::rsaPrivateKeyInfo(*key) : std::nullopt;
  // One test covers both steps, because without a key there is no encoding either; past it, `key`
  // is known to hold a value.
  if (!privateKeyInfo) {
    failure = u"无法生成 RSA 密钥";
    return std::nullopt;
  }
  // The certificate counts in seconds, the PKCS#12 writer below takes the milliseconds as they
  // are: 1700000000999 becomes 1700000000 here.
  const CertificateRequest request{{{NamePart::Type::CommonName, "MyApp"},
                                    {NamePart::Type::OrganizationalUnit, "Dev"},
                                    {NamePart::Type::Organization, "MyOrg"},
                                    {NamePart::Type::Country, "CN"}},
                                   nowMilliseconds / 1000,
                                   3650};
  std::optional<Bytes> certificate = selfSignedCertificate(*key, request);
  if (!certificate) {
    failure = u"无法生成证书";
    return std::nullopt;
  }
  std::optional<Bytes> file =
      keystore::writePkcs12({std::move(*privateKeyInfo), std::move(*certificate), "myapp", nowMilliseconds}, password);
  if (!file) failure = u"无法加密签名文件";
  return file;
}

bool writeOwnKeystore(const Text& path, const Text& password, Text& failure) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::optional<Bytes> file = makeOwnKeystore(password, now, failure);
  // The reason is already in `failure`, set by makeOwnKeystore.
  if (!file) return false;
  Text reason;
  if (platform::writeWholeFileAtomically(path, *file, reason)) return true;
  failure = u"无法写入 " + path + u"：" + reason;
  return false;
}

}  // namespace pendrok
