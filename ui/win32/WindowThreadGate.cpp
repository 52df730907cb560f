/*
 * A call queued on another thread becomes one message posted to a message-only window, and the
 * window thread drains the queue when its loop dispatches that message.
 */
#include "ui/win32/WindowThreadGate.h"

namespace pendrok::ui::win32 {

namespace {
constexpr wchar_t kGateClass[] = L"PendrokWindowThreadGate";
constexpr UINT kRunQueuedCalls = WM_APP + 1;
}  // namespace

WindowThreadGate::WindowThreadGate() {
  if (registerTargetClass(TargetClass{kGateClass})) {
    messageWindow_ = createTargetWindow(*this, kGateClass, L"", 0, 0, RECT{}, HWND_MESSAGE);
  }
}

WindowThreadGate::~WindowThreadGate() {
  // Closing first releases the waiting callers while the window still exists, so none waits on a
  // wake-up that was destroyed with it.
  close();
  if (messageWindow_) DestroyWindow(messageWindow_);
}

bool WindowThreadGate::wake() {
  // Without its window a posted message would go to the calling thread's queue.
  return messageWindow_ && PostMessageW(messageWindow_, kRunQueuedCalls, 0, 0);
}

std::optional<LRESULT> WindowThreadGate::handleMessage(HWND, UINT message, WPARAM, LPARAM) {
  if (message != kRunQueuedCalls) return std::nullopt;
  handOver_.runQueuedCalls();
  return 0;
}

}  // namespace pendrok::ui::win32
