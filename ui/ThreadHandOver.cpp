#include "ui/ThreadHandOver.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace pendrok::ui {

// One operation handed over by a waiting caller. Everything but `operation`
// is guarded by Shared::mutex.
struct ThreadHandOver::Call {
  enum class State {
    Queued,     // waits in the queue for the window thread
    Running,    // the window thread has begun it: its caller waits for it
    Done,       // run, perhaps with a failure
    Abandoned,  // never run: the hand-over was closed or could not wake the window thread
  };
  const std::function<void()>* operation = nullptr;  // owned by the waiting caller
  State state = State::Queued;
  std::exception_ptr failure;  // what the operation threw, for the caller
};

struct ThreadHandOver::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
  std::deque<std::shared_ptr<Call>> queue;
};

ThreadHandOver::ThreadHandOver(WakeUp& wakeUp)
    : shared_(std::make_shared<Shared>()), windowThread_(std::this_thread::get_id()), wakeUp_(wakeUp) {}

ThreadHandOver::~ThreadHandOver() { close(); }

bool ThreadHandOver::run(const std::function<void()>& operation) {
  if (onWindowThread()) {
    if (isClosed()) return false;
    operation();
    return true;
  }

  // From here on only the shared block is touched once the call is queued:
  // close() may release this caller while the hand-over goes away.
  std::shared_ptr<Shared> shared = shared_;
  auto call = std::make_shared<Call>();
  call->operation = &operation;
  std::unique_lock lock(shared->mutex);
  if (shared->closed) return false;
  shared->queue.push_back(call);
  // Woken under the lock: close() cannot come between the queueing and the
  // wake-up, so the hand-over is still there while it is woken.
  if (!wakeUp_.wake()) {
    shared->queue.pop_back();  // still the last: the lock was held since it was queued
    return false;
  }
  shared->changed.wait(lock, [&] {
    return call->state == Call::State::Done || call->state == Call::State::Abandoned;
  });
  if (call->failure) std::rethrow_exception(call->failure);
  return call->state == Call::State::Done;
}

void ThreadHandOver::runQueuedCalls() {
  std::shared_ptr<Shared> shared = shared_;
  for (;;) {
    std::shared_ptr<Call> call;
    {
      std::lock_guard lock(shared->mutex);
      if (shared->closed || shared->queue.empty()) return;
      call = shared->queue.front();
      shared->queue.pop_front();
      call->state = Call::State::Running;
    }
    std::exception_ptr failure;
    try {
      (*call->operation)();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(shared->mutex);
    call->failure = failure;
    call->state = Call::State::Done;
    shared->changed.notify_all();
  }
}

void ThreadHandOver::close() {
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  // The queued calls are never run; a running one goes on and is waited for.
  for (const std::shared_ptr<Call>& call : shared_->queue) call->state = Call::State::Abandoned;
  shared_->queue.clear();
  shared_->changed.notify_all();
}

bool ThreadHandOver::isClosed() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->closed;
}

}  // namespace pendrok::ui
