// The console's Ctrl-C, Ctrl-Break and close events cancel the process-wide
// work. The system calls the handler on a thread of its own; it only sets the
// source's event. For Ctrl-C and Ctrl-Break the process goes on (the handler
// says it took the event) and ends on its own once its runs have ended their
// tools. For the close event the system ends the process when the handler
// returns, so the handler waits a moment for the runs to end their tools
// first (a tool left over ends anyway with the job object its run made).
#include <windows.h>

#include <atomic>

#include "platform/Interrupts.h"

namespace pendrok::platform {

namespace {

constexpr DWORD kCloseGraceMilliseconds = 2000;

std::atomic<CancelSource*> interruptTarget{nullptr};

BOOL WINAPI onConsoleEvent(DWORD event) {
  CancelSource* source = interruptTarget.load();
  if (!source) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      source->cancel();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      source->cancel();
      Sleep(kCloseGraceMilliseconds);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

bool cancelOnInterrupt(CancelSource& source) {
  interruptTarget.store(&source);
  return SetConsoleCtrlHandler(onConsoleEvent, TRUE) != FALSE;
}

}  // namespace pendrok::platform
