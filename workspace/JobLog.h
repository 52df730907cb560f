// Where a job tells the operator what it does: whole messages, each in one
// piece. The window's log panel is one; the command line's and a batch
// variant's log files are others. Callable from any thread.
#pragma once

#include "platform/Text.h"

namespace pendrok {

class JobLog {
 public:
  virtual ~JobLog() = default;
  virtual void append(const Text& text) = 0;
  // A message that reports a failure.
  virtual void appendFailure(const Text& text) = 0;
};

}  // namespace pendrok
