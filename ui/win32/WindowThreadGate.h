// The one door through which any thread gets work done on the window thread:
// a ThreadHandOver (see there for the rules: direct run on the window thread,
// the waiting caller, the exception handed back, close() releasing every
// waiting caller, a begun call waited for) woken through the thread's message
// queue.
//
// Wake-up: a message posted to the gate's own message-only window, so any
// message loop of the window thread runs the queued calls: the kit's own, a
// test's, and the modal loops of message boxes and file dialogs. The message
// carries no data, so a message lost with a destroyed window loses nothing; a
// message that cannot be posted (a full queue, no window) withdraws the call
// and run() returns false without waiting.
#pragma once

#include <windows.h>

#include <functional>

#include "ui/ThreadHandOver.h"
#include "ui/win32/MessageTarget.h"

namespace pendrok::ui::win32 {

class WindowThreadGate : private MessageTarget, private ThreadHandOver::WakeUp {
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
  bool run(const std::function<void()>& operation) { return handOver_.run(operation); }

  // From now on run() does nothing; releases every waiting caller. Idempotent; any thread.
  void close() { handOver_.close(); }
  bool isClosed() const { return handOver_.isClosed(); }

  bool onWindowThread() const { return handOver_.onWindowThread(); }

 private:
  std::optional<LRESULT> handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  bool wake() override;

  HWND messageWindow_ = nullptr;
  ThreadHandOver handOver_{*this};
};

}  // namespace pendrok::ui::win32
