// A PKCS#12 keystore of one private key and its certificate, written as
// keytool (JDK 17) writes one: the shrouded key in a plain safe, the
// certificate in an encrypted one, both under PBES2 (PBKDF2 with
// HMAC-SHA256, AES-256-CBC), a friendly name and a local key id on both
// bags, and an HMAC-SHA256 integrity MAC; 10,000 iterations each, 20-byte
// salts. The one password protects the store and the key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Text.h"

namespace pendrok::keystore {

struct Pkcs12Contents {
  Bytes privateKeyInfo;  // PKCS#8, unencrypted
  Bytes certificate;     // DER
  std::string alias;
  std::int64_t createdMilliseconds = 0;  // since 1970; keytool's local key id holds it
};

inline constexpr std::uint64_t kPkcs12Iterations = 10000;

// The keystore's bytes; nullopt when the encryption fails.
std::optional<Bytes> writePkcs12(const Pkcs12Contents& contents, const Text& password);

}  // namespace pendrok::keystore
