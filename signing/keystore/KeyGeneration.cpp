/*
 * Makes RSA key pairs with libgcrypt and derives the extra numbers that a PKCS#1 private key
 * stores. Both functions call setUp before they touch the library, and both give nullopt rather
 * than a partly filled result when a step fails.
 */
#include "signing/keystore/KeyGeneration.h"

#include <gcrypt.h>

#include "signing/GcryptValues.h"

namespace pendrok::crypto {

std::optional<PrivateKey> generateRsaKey(unsigned bits) {
  setUp();
  gcry_sexp_t parameters = nullptr;
  if (gcry_sexp_build(&parameters, nullptr, "(genkey(rsa(nbits %d)(rsa-use-e %d)))", static_cast<int>(bits),
                      65537) != 0) {
    return std::nullopt;
  }
  Sexp request(parameters);
  gcry_sexp_t made = nullptr;
  if (gcry_pk_genkey(&made, request.value) != 0) return std::nullopt;
  Sexp pair(made);
  // The generated expression holds a public and a private part, and n and e stand in both;
  // searching the private part alone finds all five numbers in one place.
  Sexp privatePart(gcry_sexp_find_token(pair.value, "private-key", 0));
  if (!privatePart.value) return std::nullopt;
  PrivateKey key;
  key.kind = PrivateKey::Kind::Rsa;
  key.bits = bits;
  // The two arrays run in parallel, so a token and its field must keep the same index.
  Bytes* numbers[] = {&key.n, &key.e, &key.d, &key.p, &key.q};
  const char* tokens[] = {"n", "e", "d", "p", "q"};
  for (std::size_t i = 0; i < 5; ++i) {
    std::optional<Bytes> number = numberIn(privatePart.value, tokens[i]);
    if (!number || number->empty()) return std::nullopt;
    *numbers[i] = std::move(*number);
  }
  return key;
}

// With p = 11, q = 17 and d = 107 the results are 107 mod 10 = 7, 107 mod 16 = 11 and 2, since 17
// * 2 = 34 leaves 1 when divided by 11.
std::optional<RsaCrtNumbers> rsaCrtNumbers(const PrivateKey& key) {
  setUp();
  Mpi d = mpiOf(key.d);
  Mpi p = mpiOf(key.p);
  Mpi q = mpiOf(key.q);
  if (!d.value || !p.value || !q.value) return std::nullopt;
  Mpi pMinusOne(gcry_mpi_new(0));
  Mpi qMinusOne(gcry_mpi_new(0));
  gcry_mpi_sub_ui(pMinusOne.value, p.value, 1);
  gcry_mpi_sub_ui(qMinusOne.value, q.value, 1);
  Mpi exponent1(gcry_mpi_new(0));
  Mpi exponent2(gcry_mpi_new(0));
  Mpi coefficient(gcry_mpi_new(0));
  gcry_mpi_mod(exponent1.value, d.value, pMinusOne.value);
  gcry_mpi_mod(exponent2.value, d.value, qMinusOne.value);
  // gcry_mpi_invm returns 0 when no inverse exists, which means that p and q share a factor and
  // cannot belong to a key.
  if (!gcry_mpi_invm(coefficient.value, q.value, p.value)) return std::nullopt;
  std::optional<Bytes> first = bytesOf(exponent1.value);
  std::optional<Bytes> second = bytesOf(exponent2.value);
  std::optional<Bytes> third = bytesOf(coefficient.value);
  if (!first || !second || !third) return std::nullopt;
  return RsaCrtNumbers{std::move(*first), std::move(*second), std::move(*third)};
}

}  // namespace pendrok::crypto
