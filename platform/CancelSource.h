// A request to stop work, made once from any thread (or from a signal handler
// or the console's control handler) and seen by every run of an external
// program that watches it: the run ends its child's whole process tree at
// once, without waiting for the child's next output.
//
// Threads: cancel() sets an atomic flag and wakes the waiters through a
// kernel object that stays signalled (POSIX: an eventfd that is never read;
// Windows: a manual-reset event), so any number of runs on any threads may
// wait on it at the same time. cancel() is async-signal-safe on POSIX (one
// atomic store and one write). A source is never reset: the next piece of
// work gets a new source.
#pragma once

#include <atomic>
#include <cstdint>

namespace pendrok::platform {

class CancelSource {
 public:
  CancelSource();
  ~CancelSource();
  CancelSource(const CancelSource&) = delete;
  CancelSource& operator=(const CancelSource&) = delete;

  // Any thread, signal handlers included; later calls do nothing more.
  void cancel() noexcept;
  bool cancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

  // The kernel object that becomes signalled on cancel(): a descriptor that
  // polls readable (POSIX) or an event HANDLE (Windows); -1 (POSIX) or 0
  // (Windows) when none could be made, in which case a waiter looks at
  // cancelled() at short intervals instead.
  std::intptr_t waitHandle() const noexcept { return handle_; }

 private:
  std::atomic<bool> cancelled_{false};
  std::intptr_t handle_;
};

// The process-wide source: the command line's Ctrl-C (cancelOnInterrupt in
// Interrupts.h) triggers it, and every run of an external program watches it
// besides the run's own source. Made on first use; call it once before a
// signal handler may use it.
CancelSource& processCancel();

}  // namespace pendrok::platform
