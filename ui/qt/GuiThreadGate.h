// The one door through which any thread gets work done on the GUI thread.
//
// run(): called on the GUI thread, the operation runs directly. Called from
// another thread, it is posted to the GUI thread and the caller waits until it
// has run. Once close() has been called (the window was closed, or the kit is
// going away) run() returns at once without running anything, and callers
// already waiting are released; an operation that the GUI thread has already
// begun is waited for, so the caller's data outlives every use of it.
//
// Shared state: the closed flag and the state of every posted call live in a
// block shared (std::shared_ptr) by the gate, the posted calls and the waiting
// callers, guarded by its mutex; a caller released by close() therefore never
// touches a destroyed gate. Posted calls are delivered through a QObject that
// lives on the GUI thread; when the gate is destroyed Qt drops those still
// pending.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace pendrok::ui {

class GuiThreadGate {
 public:
  // Construct on the GUI thread.
  GuiThreadGate();
  ~GuiThreadGate();
  GuiThreadGate(const GuiThreadGate&) = delete;
  GuiThreadGate& operator=(const GuiThreadGate&) = delete;

  // Runs `operation` on the GUI thread and returns when it has run; false,
  // without running it, once the gate has been closed.
  bool run(const std::function<void()>& operation);

  // From now on run() does nothing; releases every waiting caller. Idempotent.
  void close();
  bool isClosed() const;

  bool onGuiThread() const;

 private:
  struct Shared;
  struct Call;

  std::shared_ptr<Shared> shared_;
  QObject deliverer_;
};

}  // namespace pendrok::ui
