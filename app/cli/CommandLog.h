// The command line's log: the road's lines and the tools' output, written to
// standard output as UTF-8 exactly as the window's log shows them.
//
// Threading: every write to the terminal (these lines, and the progress line
// on standard error) happens under one output mutex; a line of the log first
// clears the progress line, so the two never share a line.
#pragma once

#include <iosfwd>
#include <mutex>

#include "app/cli/TerminalProgress.h"
#include "workspace/JobLog.h"

namespace pendrok::cli {

class CommandLog : public JobLog {
 public:
  // `progress` may be null (standard error is no terminal).
  CommandLog(std::ostream& out, std::mutex& outputMutex, TerminalProgress* progress)
      : out_(out), outputMutex_(outputMutex), progress_(progress) {}

  void append(const Text& text) override;
  void appendFailure(const Text& text) override { append(text); }

 private:
  std::ostream& out_;
  std::mutex& outputMutex_;
  TerminalProgress* progress_;
};

}  // namespace pendrok::cli
