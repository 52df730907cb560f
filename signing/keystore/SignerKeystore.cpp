/*
 * Turns keystore bytes into one signing key with its certificates, or into the reason why not. The
 * first bytes pick the JKS or PKCS12 reader, which checks the store password and lists the
 * entries. One entry is then chosen by alias, decrypted with the key password, parsed, and matched
 * against its first certificate. The first step that fails ends the read with its problem, so a
 * key is present only when the problem is None.
 */
#include "signing/keystore/SignerKeystore.h"

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "signing/Certificate.h"
#include "signing/keystore/KeystoreFormats.h"

namespace pendrok {

namespace {

// Bytes outside A to Z stay as they are, including those of multi-byte UTF-8 characters, and the
// result does not depend on the locale.
std::string asciiLowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Whether the certificate's public key is the key's: a digest signed with the
// key verifies with the certificate.
bool certificateMatches(const crypto::PrivateKey& key, BytesView certificate) {
  std::optional<CertificateFields> fields = readCertificate(certificate);
  if (!fields) return false;
  // The message is arbitrary: the signature is checked at once and then dropped, so only the
  // pairing of the two keys matters.
  const Bytes digest = crypto::hash(crypto::HashAlgorithm::Sha256, {"pendrok key check"});
  std::optional<Bytes> signature = crypto::signDigest(key, crypto::HashAlgorithm::Sha256, digest);
  return signature && crypto::verifyDigest(fields->subjectPublicKeyInfo, crypto::HashAlgorithm::Sha256, digest, *signature);
}

}  // namespace

KeystoreRead readSignerKey(BytesView keystore, const Text& storePassword, const Text& keyPassword,
                           const Text& alias) {
  KeystoreRead read;
  // JKS opens with its magic number; PKCS12 with a DER SEQUENCE.
  keystore::Entries entries;
  if (keystore.size() >= 4 && static_cast<std::uint8_t>(keystore[0]) == 0xfe &&
      static_cast<std::uint8_t>(keystore[1]) == 0xed) {
    entries = keystore::readJks(keystore, storePassword);
  } else if (!keystore.empty() && static_cast<std::uint8_t>(keystore[0]) == 0x30) {
    entries = keystore::readPkcs12(keystore, storePassword);
  } else {
    read.problem = KeystoreProblem::UnknownFormat;
    return read;
  }
  if (entries.problem != KeystoreProblem::None) {
    read.problem = entries.problem;
    return read;
  }
  // Points into entries.keys, so entries must stay alive and unchanged until the key has been
  // copied out.
  const keystore::KeyEntry* chosen = nullptr;
  if (alias.empty()) {
    if (entries.keys.size() > 1) {
      read.problem = KeystoreProblem::SeveralKeys;
      return read;
    }
    if (!entries.keys.empty()) chosen = &entries.keys.front();
  } else {
    const std::string wanted = asciiLowered(platform::encodeUtf8(alias));
    for (const keystore::KeyEntry& key : entries.keys) {
      // The search runs on after a match, so if two aliases differ only in ASCII case, the later
      // entry is taken.
      if (asciiLowered(key.alias) == wanted) chosen = &key;
    }
    if (!chosen) {
      read.problem = entries.keys.empty() ? KeystoreProblem::NoKey : KeystoreProblem::NoSuchAlias;
      return read;
    }
  }
  // Reached only with an empty alias and a keystore that holds no keys.
  if (!chosen) {
    read.problem = KeystoreProblem::NoKey;
    return read;
  }
  KeystoreProblem problem = KeystoreProblem::None;
  std::optional<Bytes> info = chosen->decrypt(keyPassword, problem);
  if (!info) {
    read.problem = problem;
    return read;
  }
  std::optional<crypto::PrivateKey> key = keystore::readPrivateKeyInfo(*info, problem);
  if (!key) {
    read.problem = problem;
    return read;
  }
  // The emptiness test must come first, as front() needs an element. Only the first certificate is
  // matched, since the rest belong to issuers.
  if (chosen->certificates.empty() || !certificateMatches(*key, chosen->certificates.front())) {
    read.problem = KeystoreProblem::KeyWithoutCertificate;
    return read;
  }
  read.key = SignerKey{std::move(*key), chosen->certificates, chosen->alias};
  return read;
}

KeystoreRead loadSignerKey(const Text& keystoreFile, const Text& storePassword, const Text& keyPassword,
                           const Text& alias) {
  std::optional<Bytes> bytes = platform::readWholeFile(keystoreFile);
  if (!bytes) return KeystoreRead{std::nullopt, KeystoreProblem::CannotRead};
  return readSignerKey(*bytes, storePassword, keyPassword, alias);
}

Text describeKeystoreProblem(KeystoreProblem problem) {
  switch (problem) {
    case KeystoreProblem::None:
      return u"";
    case KeystoreProblem::CannotRead:
      return u"无法读取签名文件";
    case KeystoreProblem::UnknownFormat:
      return u"签名文件既不是 PKCS12 也不是 JKS";
    case KeystoreProblem::Damaged:
      return u"签名文件已损坏";
    case KeystoreProblem::WrongStorePassword:
      return u"签名文件密码错误";
    case KeystoreProblem::WrongKeyPassword:
      return u"密钥密码错误";
    case KeystoreProblem::NoKey:
      return u"签名文件中没有私钥";
    case KeystoreProblem::SeveralKeys:
      return u"签名文件中有多个密钥，请用 --key-alias 指定";
    case KeystoreProblem::NoSuchAlias:
      return u"签名文件中没有该别名的密钥";
    case KeystoreProblem::UnsupportedProtection:
      return u"签名文件使用了不支持的加密方式";
    case KeystoreProblem::UnsupportedKey:
      return u"密钥类型不支持（仅支持 RSA 和 EC P-256）";
    case KeystoreProblem::KeyWithoutCertificate:
      return u"密钥没有与之匹配的证书";
  }
  // Reached only by a value outside the enumerators. With no default in the switch, a compiler can
  // warn about an enumerator that has no text.
  return u"";
}

}  // namespace pendrok
