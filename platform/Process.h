// Running an external program with its output captured.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Text.h"

namespace pendrok::platform {

struct ProcessSpec {
  // The program as named on the command line: a bare name is looked up in the
  // search path (never in the current directory); a name with a separator is
  // taken as a path.
  Text program;
  // The arguments after the program name, each passed as one argument (POSIX).
  std::vector<Text> arguments;
  // The complete command line as Windows reads it (Windows only).
  Text windowsCommandLine;
  // Variables added to the inherited environment of the child only. Secrets go
  // here, never into the arguments.
  std::vector<std::pair<Text, Text>> extraEnvironment;
};

struct ProcessOutcome {
  // The program was started and has ended.
  bool ran = false;
  // Its exit status when it ran: the exit code, or 128 + signal number when it
  // was killed by a signal.
  int exitCode = -1;
};

// Called once per chunk of at most 4096 bytes, in the order the child wrote
// them, on the thread that called runProcess; the view is valid during the call.
using ChunkHandler = std::function<void(BytesView chunk)>;

// Starts the program with standard output and standard error joined in one
// pipe and no standard input, hands every chunk to `onChunk` as soon as it has
// been read (blocking reads: no processor time is spent while the child is
// quiet), then waits for the child. Keeps no state between calls, so several
// runs may go on at once on different threads.
ProcessOutcome runProcess(const ProcessSpec& request, const ChunkHandler& onChunk);

// Full path of a program named without a directory, searched in the
// directories of the search path in order, never the current directory;
// nullopt when none has it.
std::optional<Text> findProgramInSearchPath(const Text& name);

}  // namespace pendrok::platform
