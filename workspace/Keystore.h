// The signing key: which keystore, which key in it, and their passwords.
//
// Pendrok's own keystore belongs in the program directory; when that
// directory holds none and cannot be written (an installed package), it lives
// in the user's own data directory instead. The check, the generation and the
// signing all ask here, so they always agree. A keystore the operator names
// (the publisher's release key) is used as it is: never made, never changed.
#pragma once

#include <optional>

#include "platform/Text.h"
#include "workspace/OperatorEnvironment.h"

namespace pendrok {

struct KeystorePaths {
  Text forCheck;    // existence test and generation (directory + separator + "tavo.keystore")
  Text forSigning;  // the same file as apksigner is given it (directory + "tavo.keystore")
};

// Pendrok's own keystore, made on first use.
KeystorePaths keystorePaths(const Text& programDirectory);

struct SigningKey {
  KeystorePaths keystore;
  Text storePassword;
  // The key's alias; empty when the keystore holds one key, which apksigner then takes.
  Text alias{};
  // The key's own password; nullopt when it is the store password.
  std::optional<Text> keyPassword{};
  // Pendrok's own keystore is made when missing; a keystore the operator
  // named is not, and its absence is a failure.
  bool madeWhenMissing = true;
  // The signed package is also checked by `apksigner verify`, where
  // apksigner.jar is installed, as an independent check of Pendrok's signer.
  bool verifyWithApksigner = false;

  Text effectiveKeyPassword() const { return keyPassword ? *keyPassword : storePassword; }

  // Pendrok's own keystore (see keystorePaths) under `storePassword`.
  static SigningKey own(const Text& programDirectory, const Text& storePassword);
  // The operator's keystore file, used as it is.
  static SigningKey named(const Text& keystoreFile, const Text& storePassword, const Text& alias,
                          std::optional<Text> keyPassword);
};

// Whether the key of Pendrok's own keystore opens with the store password
// alone: it is made as PKCS12, which keeps one password for the store and its
// keys (a separate key password is ignored when it is made). A JKS or
// JCEKS keystore put in its place by hand may have a key password of its own,
// and a keystore the operator named is taken as the operator describes it:
// for those, false.
bool keyOpensWithStorePassword(const SigningKey& key);

// The keystore password: PENDROK_KEYSTORE_PASSWORD when set and not empty,
// else the default.
Text keystorePasswordSetting(const OperatorEnvironment& environment);
// The key's own password: PENDROK_KEY_PASSWORD when set and not empty, else
// nullopt (the keystore password opens the key).
std::optional<Text> keyPasswordSetting(const OperatorEnvironment& environment);

// Whether every signed package is also checked by apksigner:
// PENDROK_VERIFY_WITH_APKSIGNER set to anything but empty or "0".
bool verifyWithApksignerSetting(const OperatorEnvironment& environment);

// The key every front end signs with: the keystore the operator named, used
// as it is, or else Pendrok's own in `programDirectory`; `alias` empty when
// the keystore holds one key.
SigningKey chooseSigningKey(const Text& programDirectory, const Text& storePassword,
                            std::optional<Text> keyPassword, const std::optional<Text>& keystoreFile,
                            const Text& alias, bool verifyWithApksigner);
// The same with the passwords and the apksigner check of the settings.
SigningKey signingKeyFromSettings(const OperatorEnvironment& environment, const Text& programDirectory,
                                  const std::optional<Text>& keystoreFile, const Text& alias);

}  // namespace pendrok
