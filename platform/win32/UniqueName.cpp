/*
 * Draws each number with one atomic fetch_add, so threads calling at once get different suffixes,
 * such as 812-0 and 812-1.
 */
#include "platform/win32/UniqueName.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace pendrok::platform::win32 {

Text uniqueNameSuffix() {
  static std::atomic<unsigned long long> counter{0};
  std::string suffix =
      std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter.fetch_add(1));
  return Text(suffix.begin(), suffix.end());
}

}  // namespace pendrok::platform::win32
