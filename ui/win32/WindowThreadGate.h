// The one door through which any thread gets work done on the window thread.
//
// run(): called on the window thread, the operation runs directly. Called from
// another thread, it is queued, the window thread is woken by a message posted
// to the gate's own message-only window, and the caller waits until the
// operation has run. Any message loop of the window thread delivers it: the
// kit's own, a test's, and the modal loops of message boxes and file dialogs.
// Once close() has been called (the main window was destroyed, or the kit is
// going away) run() returns at once without running anything, and callers
// already waiting are released; an operation that the window thread has
// already begun is waited for, so the caller's data outlives every use of it.
// An exception that the operation throws on the window thread is handed back
// to the waiting caller and thrown again there.
//
// Shared state: the closed flag and the queue of calls live in a block shared
// (std::shared_ptr) by the gate and the waiting callers, guarded by its mutex;
// a caller released by close() therefore never touches a destroyed gate. The
// wake-up message carries no data, so a message lost with a destroyed window
// loses nothing.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "ui/win32/MessageTarget.h"

namespace pendrok::ui::win32 {

class WindowThreadGate : private MessageTarget {
 public:
  // Construct on the window thread.
  WindowThreadGate();
  ~WindowThreadGate() override;
  WindowThreadGate(const WindowThreadGate&) = delete;
  WindowThreadGate& operator=(const WindowThreadGate&) = delete;

  // Whether the gate's window could be made; a gate without it runs only on the window thread.
  bool ready() const { return messageWindow_ != nullptr; }

  // Runs `operation` on the window thread and returns when it has run; false,
  // without running it, once the gate has been closed. Throws what the
  // operation threw.
  bool run(const std::function<void()>& operation);

  // From now on run() does nothing; releases every waiting caller. Idempotent; any thread.
  void close();
  bool isClosed() const;

  bool onWindowThread() const { return GetCurrentThreadId() == windowThread_; }

 private:
  struct Shared;
  struct Call;

  std::optional<LRESULT> handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  // Runs every queued call; window thread.
  void runQueuedCalls();

  std::shared_ptr<Shared> shared_;
  DWORD windowThread_;
  HWND messageWindow_ = nullptr;
};

}  // namespace pendrok::ui::win32
