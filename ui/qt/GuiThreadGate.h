// The one door through which any thread gets work done on the GUI thread: a
// ThreadHandOver (see there for the rules: direct run on the GUI thread, the
// waiting caller, the exception handed back, close() releasing every waiting
// caller, a begun call waited for) woken through Qt's event loop.
//
// Wake-up: a queued invocation of an object that lives on the GUI thread, so
// any event loop of that thread runs the queued calls, including those of
// message boxes and file dialogs. When the gate is destroyed Qt drops the
// invocations still pending; they carry no data, so nothing is lost.
#pragma once

#include <QObject>
#include <functional>

#include "ui/ThreadHandOver.h"

namespace pendrok::ui {

class GuiThreadGate : private ThreadHandOver::WakeUp {
 public:
  // Construct on the GUI thread.
  GuiThreadGate();
  ~GuiThreadGate() override;
  GuiThreadGate(const GuiThreadGate&) = delete;
  GuiThreadGate& operator=(const GuiThreadGate&) = delete;

  // Runs `operation` on the GUI thread and returns when it has run; false,
  // without running it, once the gate has been closed. Throws what the
  // operation threw.
  bool run(const std::function<void()>& operation) { return handOver_.run(operation); }

  // From now on run() does nothing; releases every waiting caller. Idempotent; any thread.
  void close() { handOver_.close(); }
  bool isClosed() const { return handOver_.isClosed(); }

  bool onGuiThread() const { return handOver_.onWindowThread(); }

 private:
  bool wake() override;

  QObject deliverer_;  // lives on the GUI thread
  ThreadHandOver handOver_{*this};
};

}  // namespace pendrok::ui
