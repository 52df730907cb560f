#include "ui/qt/GuiThreadGate.h"

#include <QThread>
#include <condition_variable>
#include <mutex>

namespace pendrok::ui {

struct GuiThreadGate::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
};

// One posted operation. `state` is guarded by Shared::mutex.
struct GuiThreadGate::Call {
  enum class State { Queued, Running, Done, Abandoned };
  const std::function<void()>* operation;  // owned by the waiting caller
  State state = State::Queued;
};

GuiThreadGate::GuiThreadGate() : shared_(std::make_shared<Shared>()) {}

GuiThreadGate::~GuiThreadGate() { close(); }

bool GuiThreadGate::onGuiThread() const { return QThread::currentThread() == deliverer_.thread(); }

bool GuiThreadGate::run(const std::function<void()>& operation) {
  if (onGuiThread()) {
    if (isClosed()) return false;
    operation();
    return true;
  }

  std::shared_ptr<Shared> shared = shared_;
  auto call = std::make_shared<Call>(Call{&operation});
  {
    std::lock_guard lock(shared->mutex);
    if (shared->closed) return false;
  }
  QMetaObject::invokeMethod(
      &deliverer_,
      [shared, call] {
        {
          std::lock_guard lock(shared->mutex);
          if (shared->closed || call->state != Call::State::Queued) return;
          call->state = Call::State::Running;
        }
        (*call->operation)();
        std::lock_guard lock(shared->mutex);
        call->state = Call::State::Done;
        shared->changed.notify_all();
      },
      Qt::QueuedConnection);

  std::unique_lock lock(shared->mutex);
  shared->changed.wait(lock, [&] {
    return call->state == Call::State::Done ||
           (shared->closed && call->state == Call::State::Queued);
  });
  if (call->state == Call::State::Done) return true;
  call->state = Call::State::Abandoned;
  return false;
}

void GuiThreadGate::close() {
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  shared_->changed.notify_all();
}

bool GuiThreadGate::isClosed() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->closed;
}

}  // namespace pendrok::ui
