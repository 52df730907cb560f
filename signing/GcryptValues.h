// libgcrypt's values as the signer's files hold them: s-expressions and
// multi-precision integers that free themselves, and the big-endian
// magnitudes (no sign byte) that DER and the keystores store.
#pragma once

#include <gcrypt.h>

#include <optional>

#include "platform/Text.h"

namespace pendrok::crypto {

// An s-expression that frees itself.
struct Sexp {
  gcry_sexp_t value = nullptr;
  Sexp() = default;
  explicit Sexp(gcry_sexp_t v) : value(v) {}
  Sexp(const Sexp&) = delete;
  Sexp& operator=(const Sexp&) = delete;
  ~Sexp() { gcry_sexp_release(value); }
};

// A multi-precision integer that frees itself.
struct Mpi {
  gcry_mpi_t value = nullptr;
  Mpi() = default;
  explicit Mpi(gcry_mpi_t v) : value(v) {}
  Mpi(const Mpi&) = delete;
  Mpi& operator=(const Mpi&) = delete;
  ~Mpi() { gcry_mpi_release(value); }
};

// The integer of a big-endian magnitude; none when libgcrypt refuses it.
inline Mpi mpiOf(BytesView magnitude) {
  gcry_mpi_t value = nullptr;
  if (gcry_mpi_scan(&value, GCRYMPI_FMT_USG, magnitude.data(), magnitude.size(), nullptr) != 0) return Mpi();
  return Mpi(value);
}

// The big-endian magnitude of an integer; nullopt for none.
inline std::optional<Bytes> bytesOf(gcry_mpi_t value) {
  unsigned char* buffer = nullptr;
  std::size_t length = 0;
  if (value == nullptr || gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, value) != 0) return std::nullopt;
  Bytes out(reinterpret_cast<const char*>(buffer), length);
  gcry_free(buffer);
  return out;
}

// The number under `token` in `sexp`, big-endian without sign bytes.
inline std::optional<Bytes> numberIn(gcry_sexp_t sexp, const char* token) {
  Sexp found(gcry_sexp_find_token(sexp, token, 0));
  if (!found.value) return std::nullopt;
  Mpi value(gcry_sexp_nth_mpi(found.value, 1, GCRYMPI_FMT_USG));
  return bytesOf(value.value);
}

}  // namespace pendrok::crypto
