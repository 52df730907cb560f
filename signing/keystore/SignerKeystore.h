// The signing key read from a keystore file in this process: PKCS12 (what
// keytool makes by default, with PBES2/AES and an HMAC-SHA256 integrity
// check, or the older 3DES/RC2 with SHA-1) and JKS (its own key protection
// and keyed SHA-1 check). RSA and EC (P-256) keys. The certificates are kept
// as the keystore holds them, byte for byte.
//
// A keystore that cannot be read, a wrong password or a key that cannot be
// chosen is a failure with its reason, never a crash: the readers take any
// bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "signing/Crypto.h"

namespace pendrok {

struct SignerKey {
  crypto::PrivateKey key;
  std::vector<Bytes> certificates;  // the key's certificate first, then its issuers
  std::string alias;                // as the keystore names it
};

enum class KeystoreProblem {
  None,
  CannotRead,             // the file cannot be read
  UnknownFormat,          // neither PKCS12 nor JKS
  Damaged,                // its structure contradicts itself
  WrongStorePassword,     // the integrity check fails
  WrongKeyPassword,       // the key does not decrypt
  NoKey,                  // no private key in it
  SeveralKeys,            // more than one, and no alias chosen
  NoSuchAlias,            // no key under the chosen alias
  UnsupportedProtection,  // an encryption or check this reader does not know
  UnsupportedKey,         // neither RSA nor EC P-256
  KeyWithoutCertificate,  // the key's certificate is missing or does not match it
};

struct KeystoreRead {
  std::optional<SignerKey> key;
  KeystoreProblem problem = KeystoreProblem::None;
};

// Reads the key from a keystore's bytes. `alias` empty: the keystore must
// hold one key. Aliases compare without regard to ASCII letter case, as
// keytool treats them.
KeystoreRead readSignerKey(BytesView keystore, const Text& storePassword, const Text& keyPassword,
                           const Text& alias);
KeystoreRead loadSignerKey(const Text& keystoreFile, const Text& storePassword, const Text& keyPassword,
                           const Text& alias);

// The reason as the log says it.
Text describeKeystoreProblem(KeystoreProblem problem);

}  // namespace pendrok
