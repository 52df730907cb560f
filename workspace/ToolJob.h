// A job that runs on a thread of its own, so the window stays responsive while
// an external program works. The thread is detached; a JobTracker counts the
// jobs still running so that the command-line front end and the tests can wait
// for them, and the window can tell when it closes with a job still running.
//
// Threads: the count is shared between the thread that starts jobs, the job
// threads and any waiter; it is read and written only under `mutex_`, and a
// job's end is signalled through `idle_` while that mutex is held, so a waiter
// that sees zero may destroy the tracker at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace pendrok {

class JobTracker {
 public:
  // Runs `body` on a new detached thread; false when no thread could be made.
  // An exception that escapes `body` ends the process (std::terminate), once
  // the job has been counted out.
  bool start(std::function<void()> body);
  // Blocks until no job started through this tracker runs. Every tool run of
  // a job has its limits (CommandRunner.h), so this ends too; a caller that
  // must not wait that long (a window that closes) cancels its job first and
  // waits with waitUntilIdleFor.
  void waitUntilIdle();
  // As waitUntilIdle, at most `timeout`; true when no job runs.
  bool waitUntilIdleFor(std::chrono::milliseconds timeout);
  int runningJobs() const;

 private:
  // The job thread's whole life: the body, then the count drops.
  void runToEnd(std::function<void()> body) noexcept;
  void finished();

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

}  // namespace pendrok
