#include "ui/win32/WindowThreadGate.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace pendrok::ui::win32 {

namespace {
constexpr wchar_t kGateClass[] = L"PendrokWindowThreadGate";
constexpr UINT kRunQueuedCalls = WM_APP + 1;
}  // namespace

// One operation handed over by a waiting caller. `state` is guarded by Shared::mutex.
struct WindowThreadGate::Call {
  enum class State { Queued, Running, Done };
  const std::function<void()>* operation = nullptr;  // owned by the waiting caller
  State state = State::Queued;
  std::exception_ptr failure;  // what the operation threw, for the caller
};

struct WindowThreadGate::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
  std::deque<std::shared_ptr<Call>> queue;
};

WindowThreadGate::WindowThreadGate()
    : shared_(std::make_shared<Shared>()), windowThread_(GetCurrentThreadId()) {
  if (registerTargetClass(TargetClass{kGateClass})) {
    messageWindow_ = createTargetWindow(*this, kGateClass, L"", 0, 0, RECT{}, HWND_MESSAGE);
  }
}

WindowThreadGate::~WindowThreadGate() {
  close();
  if (messageWindow_) DestroyWindow(messageWindow_);
}

bool WindowThreadGate::run(const std::function<void()>& operation) {
  if (onWindowThread()) {
    if (isClosed()) return false;
    operation();
    return true;
  }

  std::shared_ptr<Shared> shared = shared_;
  auto call = std::make_shared<Call>();
  call->operation = &operation;
  std::unique_lock lock(shared->mutex);
  if (shared->closed || !messageWindow_) return false;
  shared->queue.push_back(call);
  if (!PostMessageW(messageWindow_, kRunQueuedCalls, 0, 0)) {
    shared->queue.pop_back();
    return false;
  }
  shared->changed.wait(lock, [&] {
    return call->state == Call::State::Done || (shared->closed && call->state == Call::State::Queued);
  });
  if (call->failure) std::rethrow_exception(call->failure);
  return call->state == Call::State::Done;
}

void WindowThreadGate::runQueuedCalls() {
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

std::optional<LRESULT> WindowThreadGate::handleMessage(HWND, UINT message, WPARAM, LPARAM) {
  if (message != kRunQueuedCalls) return std::nullopt;
  runQueuedCalls();
  return 0;
}

void WindowThreadGate::close() {
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  shared_->queue.clear();  // their callers see them still queued and leave
  shared_->changed.notify_all();
}

bool WindowThreadGate::isClosed() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->closed;
}

}  // namespace pendrok::ui::win32
