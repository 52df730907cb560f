// A one-line progress display for the command line: while a step runs, the
// line "<job> 进行中… <n> 秒" is redrawn on standard error once a second; it is
// cleared when the job ends. Only on a terminal: when standard error is a file
// or a pipe, nothing of it is written.
//
// Threading: a ticker thread of its own redraws the line. Every write to the
// terminal, the session's log output included, happens under the session's
// output mutex, and the log output clears the line first (clearLine) so the
// two never mix on one line.
#pragma once

#include <chrono>
#include <condition_variable>
#include <iosfwd>
#include <mutex>
#include <thread>

#include "platform/Text.h"

namespace pendrok::cli {

class TerminalProgress {
 public:
  // `outputMutex` guards every write to the terminal.
  TerminalProgress(std::ostream& err, std::mutex& outputMutex);
  ~TerminalProgress();

  // The work named `what` (for example u"编译") has begun.
  void activityStarted(const Text& what);
  // It has ended; a failed one leaves its line on the terminal.
  void activityEnded(bool succeeded);

  // Removes the progress line, if one is shown; the caller holds the output mutex.
  void clearLine();

  // Whether standard error is a terminal, so that progress is worth showing.
  static bool standardErrorIsTerminal();

 private:
  void tick();
  void draw();  // the caller holds the output mutex

  std::ostream& err_;
  std::mutex& outputMutex_;

  std::mutex stateMutex_;  // guards the fields below
  std::condition_variable changed_;
  bool stopping_ = false;
  bool active_ = false;
  std::string what_;  // UTF-8
  std::chrono::steady_clock::time_point started_;
  bool lineShown_ = false;  // guarded by outputMutex_

  std::thread ticker_;
};

}  // namespace pendrok::cli
