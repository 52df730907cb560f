// The libFuzzer entry of one fuzz executable; PENDROK_FUZZ_ENTRY names the
// target function (fuzz/FuzzTargets.h) that the executable is built for.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pendrok::fuzz::PENDROK_FUZZ_ENTRY(
      pendrok::BytesView(reinterpret_cast<const char*>(data), size));
  return 0;
}
