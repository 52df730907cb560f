// A job that runs on a thread of its own, so the window stays responsive while
// an external program works. The thread is detached; a JobTracker counts the
// jobs still running so that the command-line front end and the tests can wait
// for them, and the window can tell when it closes with a job still running.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace pendrok {

class JobTracker {
 public:
  // Runs `body` on a new detached thread; false when no thread could be made.
  bool start(std::function<void()> body);
  // Blocks until no job started through this tracker runs.
  void waitUntilIdle();
  int runningJobs() const;

 private:
  void finished();

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

}  // namespace pendrok
