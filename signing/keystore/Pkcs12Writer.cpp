/*
 * Builds the keystore's DER from the inside out. The key and the certificate are each encrypted by
 * pbes2Encrypt, put in a bag with the same attributes and wrapped in a safe by contentInfo. The
 * two safes form the authenticated safe, whose exact bytes are authenticated by a MAC and then
 * embedded in the outer sequence. The password takes two forms on the way: UTF-8 for PBES2,
 * zero-terminated big-endian UTF-16 for the MAC key. If either encryption fails, no bytes are
 * returned.
 */
#include "signing/keystore/Pkcs12Writer.h"

#include "platform/CodePages.h"
#include "signing/Crypto.h"
#include "signing/Der.h"
#include "signing/keystore/KeystoreFormats.h"

namespace pendrok::keystore {

namespace {

constexpr std::size_t kSaltLength = 20;
// CBC takes an IV of one cipher block, and an AES block is 16 bytes at any key size.
constexpr std::size_t kIvLength = 16;

// The type's object identifier, then the content inside an explicit [0] tag. The content must
// already be a complete DER element.
Bytes contentInfo(std::initializer_list<std::uint32_t> type, BytesView content) {
  return der::sequence({der::objectIdentifier(der::oid(type)), der::element(der::contextTag(0), content)});
}

const std::initializer_list<std::uint32_t> kDataType = {1, 2, 840, 113549, 1, 7, 1};

// Encrypts `plain` under PBES2 (PBKDF2-HMAC-SHA256, AES-256-CBC): the
// AlgorithmIdentifier and the cipher text.
std::optional<std::pair<Bytes, Bytes>> pbes2Encrypt(BytesView plain, const Text& password) {
  // Drawn anew on each call, so the key and the certificate are encrypted under different derived
  // keys although the password is the same.
  const Bytes salt = crypto::randomBytes(kSaltLength);
  const Bytes iv = crypto::randomBytes(kIvLength);
  constexpr crypto::CipherAlgorithm kCipher = crypto::CipherAlgorithm::Aes256Cbc;
  // PBKDF2 takes the password as UTF-8.
  std::optional<Bytes> key = crypto::pbkdf2(crypto::HashAlgorithm::Sha256, platform::encodeUtf8(password), salt,
                                            kPkcs12Iterations, crypto::cipherKeyLength(kCipher));
  if (!key) return std::nullopt;
  std::optional<Bytes> encrypted = crypto::encryptCbc(kCipher, *key, iv, plain);
  if (!encrypted) return std::nullopt;
  // A reader derives the key again from these parameters, so the salt, iterations and key length
  // must be the ones passed to pbkdf2 above. HMAC-SHA256 has to be named because PBKDF2 assumes
  // HMAC-SHA1 when the function is left out.
  const Bytes kdf = der::sequence(
      {der::objectIdentifier(der::oid({1, 2, 840, 113549, 1, 5, 12})),
       der::sequence({der::octetString(salt), der::smallInteger(kPkcs12Iterations),
                      der::smallInteger(crypto::cipherKeyLength(kCipher)),
                      der::algorithm(der::oid({1, 2, 840, 113549, 2, 9}), true)})});
  const Bytes scheme =
      der::sequence({der::objectIdentifier(der::oid({2, 16, 840, 1, 101, 3, 4, 1, 42})), der::octetString(iv)});
  const Bytes algorithm =
      der::sequence({der::objectIdentifier(der::oid({1, 2, 840, 113549, 1, 5, 13})), der::sequence({kdf, scheme})});
  return std::pair{algorithm, std::move(*encrypted)};
}

// friendlyName and localKeyId, as keytool gives both bags of a key entry.
Bytes bagAttributes(const Pkcs12Contents& contents) {
  const Text alias = platform::decodeUtf8(contents.alias);
  // With createdMilliseconds 1700000000000 this is the text "Time 1700000000000", stored as bytes.
  // Both bags carry the same value, which is how a reader pairs the key with its certificate.
  const Bytes localKeyId = "Time " + std::to_string(contents.createdMilliseconds);
  return der::setOf({
      der::sequence({der::objectIdentifier(der::oid({1, 2, 840, 113549, 1, 9, 20})), der::setOf({der::bmpString(alias)})}),
      der::sequence(
          {der::objectIdentifier(der::oid({1, 2, 840, 113549, 1, 9, 21})), der::setOf({der::octetString(localKeyId)})}),
  });
}

// The value gets an explicit [0] tag here, while the attributes go in unchanged because
// bagAttributes already returns a complete SET.
Bytes bag(std::initializer_list<std::uint32_t> type, BytesView value, BytesView attributes) {
  return der::sequence(
      {der::objectIdentifier(der::oid(type)), der::element(der::contextTag(0), value), attributes});
}

}  // namespace

std::optional<Bytes> writePkcs12(const Pkcs12Contents& contents, const Text& password) {
  const Bytes attributes = bagAttributes(contents);

  // The key: a shrouded key bag (EncryptedPrivateKeyInfo) in a plain safe.
  auto key = pbes2Encrypt(contents.privateKeyInfo, password);
  if (!key) return std::nullopt;
  const Bytes keyBag = bag({1, 2, 840, 113549, 1, 12, 10, 1, 2},
                           der::sequence({key->first, der::octetString(key->second)}), attributes);
  const Bytes keySafe = contentInfo(kDataType, der::octetString(der::sequence({keyBag})));

  // The certificate: a cert bag in an encrypted safe (EncryptedData).
  const Bytes certificateValue = der::sequence({der::objectIdentifier(der::oid({1, 2, 840, 113549, 1, 9, 22, 1})),
                                                der::element(der::contextTag(0), der::octetString(contents.certificate))});
  const Bytes certificateBag = bag({1, 2, 840, 113549, 1, 12, 10, 1, 3}, certificateValue, attributes);
  auto certificates = pbes2Encrypt(der::sequence({certificateBag}), password);
  if (!certificates) return std::nullopt;
  // The cipher text stands directly under its [0] tag, without an OCTET STRING header of its own,
  // unlike the explicitly wrapped values elsewhere.
  const Bytes encryptedData = der::sequence(
      {der::smallInteger(0), der::sequence({der::objectIdentifier(der::oid(kDataType)), certificates->first,
                                            der::element(der::contextTag(0, false), certificates->second)})});
  const Bytes certificateSafe = contentInfo({1, 2, 840, 113549, 1, 7, 6}, encryptedData);

  const Bytes authenticatedSafe = der::sequence({keySafe, certificateSafe});

  // The integrity MAC: HMAC-SHA256 over the authenticated safe, its key
  // derived from the password by the PKCS#12 derivation over SHA-256.
  const Bytes macSalt = crypto::randomBytes(kSaltLength);
  // The 3 selects a MAC key in the PKCS#12 derivation. The password needs its two-byte terminator
  // here: "ab" goes in as 00 61 00 62 00 00.
  const Bytes macKey = pkcs12Derive(crypto::HashAlgorithm::Sha256, 3, utf16BigEndian(password) + Bytes(2, '\0'),
                                    macSalt, kPkcs12Iterations, crypto::hashLength(crypto::HashAlgorithm::Sha256));
  const Bytes mac = crypto::hmac(crypto::HashAlgorithm::Sha256, macKey, authenticatedSafe);
  const Bytes macData = der::sequence(
      {der::sequence({der::algorithm(der::oid({2, 16, 840, 1, 101, 3, 4, 2, 1}), true), der::octetString(mac)}),
       der::octetString(macSalt), der::smallInteger(kPkcs12Iterations)});

  // The MAC was taken over authenticatedSafe without the OCTET STRING header added here, so these
  // bytes must go in unchanged.
  return der::sequence({der::smallInteger(3), contentInfo(kDataType, der::octetString(authenticatedSafe)), macData});
}

}  // namespace pendrok::keystore
