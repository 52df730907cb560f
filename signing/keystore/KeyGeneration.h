// New RSA keys, made by libgcrypt, and the numbers PKCS#1 keeps beside a
// private key so that it can be used without recomputing them.
#pragma once

#include <optional>

#include "platform/Text.h"
#include "signing/Crypto.h"

namespace pendrok::crypto {

// A new RSA key of `bits` bits with the public exponent 65537 (p < q);
// nullopt when libgcrypt could not make one.
std::optional<PrivateKey> generateRsaKey(unsigned bits);

// The Chinese-remainder numbers of an RSA key as RSAPrivateKey holds them
// after n, e, d, p and q: d mod (p-1), d mod (q-1) and q⁻¹ mod p.
struct RsaCrtNumbers {
  Bytes exponent1, exponent2, coefficient;
};
std::optional<RsaCrtNumbers> rsaCrtNumbers(const PrivateKey& key);

}  // namespace pendrok::crypto
