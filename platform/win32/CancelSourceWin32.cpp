// The cancel source on Windows: a manual-reset event, set once by cancel()
// and never reset, so every wait on it wakes.
#include <windows.h>

#include "platform/CancelSource.h"

namespace pendrok::platform {

CancelSource::CancelSource()
    : handle_(reinterpret_cast<std::intptr_t>(CreateEventW(nullptr, TRUE, FALSE, nullptr))) {}

CancelSource::~CancelSource() {
  if (handle_ != 0) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void CancelSource::cancel() noexcept {
  if (cancelled_.exchange(true, std::memory_order_acq_rel)) return;
  if (handle_ != 0) SetEvent(reinterpret_cast<HANDLE>(handle_));
}

CancelSource& processCancel() {
  static CancelSource source;
  return source;
}

}  // namespace pendrok::platform
