// How any thread gets work done on the window thread, without any window kit:
// each kit adds only the way its window thread is woken (a WakeUp).
//
// run(): called on the window thread, the operation runs directly. Called from
// another thread, the operation is queued, the window thread is woken, and the
// caller waits until the window thread has run it (runQueuedCalls()). An
// exception that the operation throws on the window thread is handed back to
// the waiting caller and thrown again there; the window thread goes on with
// the next call.
//
// Closing. Once close() has been called (the window was closed, or the kit is
// going away) run() returns false at once without running anything, and every
// caller already waiting is released without its call being run; a call that
// the window thread has already begun is waited for, so the caller's data
// outlives every use of it.
//
// A wake-up that cannot be posted: the caller does not wait. Its call is
// withdrawn and run() returns false, as for a closed hand-over; the hand-over
// itself stays open, so a later call may get through.
//
// Shared state: the closed flag, the queue of calls and the state of every
// call (queued, running, done, abandoned) live in a block shared
// (std::shared_ptr) by the hand-over and the waiting callers, guarded by its
// mutex; a caller released by close() therefore never touches a destroyed
// hand-over or kit. The wake-up carries no data, so a wake-up lost with a
// destroyed window loses nothing.
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace pendrok::ui {

class ThreadHandOver {
 public:
  // The kit's way of waking its window thread.
  class WakeUp {
   public:
    virtual ~WakeUp() = default;
    // Asks the window thread to call runQueuedCalls() soon; false when the
    // request could not be posted. Called from any thread with the hand-over's
    // lock held: it must only post, never run anything or call the hand-over.
    virtual bool wake() = 0;
  };

  // Construct on the window thread; `wakeUp` must outlive the hand-over.
  explicit ThreadHandOver(WakeUp& wakeUp);
  ~ThreadHandOver();
  ThreadHandOver(const ThreadHandOver&) = delete;
  ThreadHandOver& operator=(const ThreadHandOver&) = delete;

  // Runs `operation` on the window thread and returns when it has run; false,
  // without running it, once the hand-over has been closed or when the window
  // thread could not be woken. Throws what the operation threw.
  bool run(const std::function<void()>& operation);

  // Runs every queued call, in order; window thread only (the kit calls it
  // when woken). Calls queued while it runs are run too. It may be re-entered
  // from a call's own message loop (a message box, a file dialog).
  void runQueuedCalls();

  // From now on run() does nothing; releases every waiting caller. Idempotent; any thread.
  void close();
  bool isClosed() const;

  bool onWindowThread() const { return std::this_thread::get_id() == windowThread_; }

 private:
  struct Shared;
  struct Call;

  std::shared_ptr<Shared> shared_;
  std::thread::id windowThread_;
  WakeUp& wakeUp_;
};

}  // namespace pendrok::ui
