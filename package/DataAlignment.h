// Where an entry's data must start in a package for Android to use it in
// place: stored (uncompressed) data on a 4-byte boundary, which Android 11
// and later require of resources.arsc; a stored shared library (a name ending
// in ".so") on a 4096-byte page, so that it can be mapped from the package.
// Compressed data is inflated before use and needs no alignment.
#pragma once

#include <cstdint>
#include <string_view>

namespace pendrok {

constexpr std::uint32_t kStoredDataAlignment = 4;
constexpr std::uint32_t kSharedLibraryAlignment = 4096;

// The boundary the entry's data must start on; 1 for any position.
inline std::uint32_t dataAlignment(std::string_view name, bool stored) {
  if (!stored) return 1;
  return name.ends_with(".so") ? kSharedLibraryAlignment : kStoredDataAlignment;
}

}  // namespace pendrok
