// The cancel source on POSIX: an eventfd that becomes readable once cancel()
// has written to it and stays readable (nobody reads it), so every poll()
// that watches it wakes.
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/CancelSource.h"

namespace pendrok::platform {

CancelSource::CancelSource() : handle_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelSource::~CancelSource() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

void CancelSource::cancel() noexcept {
  if (cancelled_.exchange(true, std::memory_order_acq_rel)) return;
  if (handle_ < 0) return;
  const std::uint64_t one = 1;
  // write() is async-signal-safe; a full counter (never, with one write) would only fail.
  [[maybe_unused]] ssize_t written = write(static_cast<int>(handle_), &one, sizeof one);
}

CancelSource& processCancel() {
  static CancelSource source;
  return source;
}

}  // namespace pendrok::platform
