// The output of an external program into a job log: each chunk is decoded
// from the ANSI code page (UTF-8 on POSIX) and appended; a character split
// between two chunks is completed with the next chunk instead of being shown
// as two broken halves.
#pragma once

#include <memory>

#include "workspace/CommandRunner.h"
#include "workspace/JobLog.h"

namespace pendrok {

// A sink for one run; it belongs to the thread that runs the program.
std::unique_ptr<OutputSink> logOutputSink(JobLog& log);

// The runner's output binding that sends every run into `log` (which must
// outlive the runner's runs).
CommandRunner::SinkFactory outputInto(JobLog& log);

}  // namespace pendrok
