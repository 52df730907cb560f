#include "signing/keystore/KeyGeneration.h"

#include <gcrypt.h>

namespace pendrok::crypto {

namespace {

struct Sexp {
  gcry_sexp_t value = nullptr;
  explicit Sexp(gcry_sexp_t v = nullptr) : value(v) {}
  Sexp(const Sexp&) = delete;
  Sexp& operator=(const Sexp&) = delete;
  ~Sexp() { gcry_sexp_release(value); }
};

struct Mpi {
  gcry_mpi_t value = nullptr;
  explicit Mpi(gcry_mpi_t v = nullptr) : value(v) {}
  Mpi(const Mpi&) = delete;
  Mpi& operator=(const Mpi&) = delete;
  ~Mpi() { gcry_mpi_release(value); }
};

Mpi mpiOf(BytesView magnitude) {
  gcry_mpi_t value = nullptr;
  if (gcry_mpi_scan(&value, GCRYMPI_FMT_USG, magnitude.data(), magnitude.size(), nullptr) != 0) return Mpi();
  return Mpi(value);
}

std::optional<Bytes> bytesOf(gcry_mpi_t value) {
  unsigned char* buffer = nullptr;
  std::size_t length = 0;
  if (value == nullptr || gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, value) != 0) return std::nullopt;
  Bytes out(reinterpret_cast<const char*>(buffer), length);
  gcry_free(buffer);
  return out;
}

std::optional<Bytes> numberIn(gcry_sexp_t sexp, const char* token) {
  Sexp found(gcry_sexp_find_token(sexp, token, 0));
  if (!found.value) return std::nullopt;
  Mpi value(gcry_sexp_nth_mpi(found.value, 1, GCRYMPI_FMT_USG));
  return bytesOf(value.value);
}

}  // namespace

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
  Sexp privatePart(gcry_sexp_find_token(pair.value, "private-key", 0));
  if (!privatePart.value) return std::nullopt;
  PrivateKey key;
  key.kind = PrivateKey::Kind::Rsa;
  key.bits = bits;
  Bytes* numbers[] = {&key.n, &key.e, &key.d, &key.p, &key.q};
  const char* tokens[] = {"n", "e", "d", "p", "q"};
  for (std::size_t i = 0; i < 5; ++i) {
    std::optional<Bytes> number = numberIn(privatePart.value, tokens[i]);
    if (!number || number->empty()) return std::nullopt;
    *numbers[i] = std::move(*number);
  }
  return key;
}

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
  if (!gcry_mpi_invm(coefficient.value, q.value, p.value)) return std::nullopt;
  std::optional<Bytes> first = bytesOf(exponent1.value);
  std::optional<Bytes> second = bytesOf(exponent2.value);
  std::optional<Bytes> third = bytesOf(coefficient.value);
  if (!first || !second || !third) return std::nullopt;
  return RsaCrtNumbers{std::move(*first), std::move(*second), std::move(*third)};
}

}  // namespace pendrok::crypto
