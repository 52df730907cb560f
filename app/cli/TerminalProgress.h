// The command line's one progress line on standard error: while a step runs,
// "<job> 进行中… <n> 秒", or any line a caller gives (the batch's counts),
// redrawn once a second and whenever the caller says it changed; cleared when
// the work ends. Only on a terminal: when standard error is a file or a pipe,
// the caller makes none.
//
// Threading: a ticker thread of its own redraws the line. Every write to the
// terminal, the session's log output included, happens under the session's
// output mutex, and the log output clears the line first (clearLine) so the
// two never mix on one line.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <string>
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

  // Shows the line `line` gives, asked anew at every drawing (any thread may
  // change what it says); redraw() draws it at once.
  void showLine(std::function<std::string()> line);
  void redraw();
  // Ends the drawing and clears the line: once it returns nothing more is
  // written, until work is shown again.
  void stop();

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
  bool redraw_ = false;  // draw at once, not at the next second
  std::string what_;  // UTF-8
  std::function<std::string()> line_;  // set: this line rather than the job's
  std::chrono::steady_clock::time_point started_;
  bool lineShown_ = false;  // guarded by outputMutex_

  std::thread ticker_;
};

}  // namespace pendrok::cli
