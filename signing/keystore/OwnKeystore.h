// Pendrok's own signing keystore, made in this process when none exists:
// an RSA key of 2048 bits under the alias "myapp" with a self-signed
// certificate (SHA256withRSA, valid for 3650 days) for
// "CN=MyApp,OU=Dev,O=MyOrg,C=CN", in a PKCS#12 file as keytool writes one,
// the one password protecting the store and the key.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Text.h"

namespace pendrok {

// The keystore's bytes, the key made now and its certificate valid from
// `nowMilliseconds` (since 1970); nullopt when the key or the encryption
// cannot be made (the reason in `failure`).
std::optional<Bytes> makeOwnKeystore(const Text& password, std::int64_t nowMilliseconds, Text& failure);

// Makes the keystore and writes it to `path` in one step: a temporary file
// beside it takes its name once it is whole, so a half-written keystore never
// appears. False, with the reason in `failure`, when it cannot be made or
// written.
bool writeOwnKeystore(const Text& path, const Text& password, Text& failure);

}  // namespace pendrok
