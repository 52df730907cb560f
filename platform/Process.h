// Running an external program with its output captured.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/CancelSource.h"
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

// One argument of a Windows command line: written in double quotes (a path)
// or bare (an option, a command word).
struct CommandLineArgument {
  Text text;
  bool quoted = false;
};

// The command line Windows reads: the program, in double quotes when it
// holds a blank (or Windows would split it), then each argument after a
// single blank, a quoted one in double quotes. The Win32 side's own rule
// (win32/CommandLineQuoting.cpp), built on every system so that the lines
// a test expects are the ones Windows is given.
Text windowsCommandLine(const Text& program, const std::vector<CommandLineArgument>& arguments);

// What ends a run besides the child's own exit. A limit of zero is none.
struct RunLimits {
  // No output and no exit for this long ends the run.
  std::chrono::milliseconds silence{0};
  // The whole run may take this long.
  std::chrono::milliseconds total{0};
  // Any of these sources, once cancelled, ends the run; null entries are skipped.
  std::vector<const CancelSource*> cancels;
};

// Why a run ended.
enum class ProcessEnd {
  NotStarted,     // the program could not be started
  Exited,         // the child ended on its own
  SilenceLimit,   // ended by Pendrok: no output for longer than the silence limit
  TotalLimit,     // ended by Pendrok: it ran longer than the total limit
  Cancelled,      // ended by Pendrok: a cancel source was cancelled (`ran` is
                  // false when that was before the start: nothing was started)
};

struct ProcessOutcome {
  // The program was started and has ended (on its own or ended by the run).
  bool ran = false;
  // Its exit status when it ran: the exit code, or 128 + signal number when it
  // was killed by a signal.
  int exitCode = -1;
  ProcessEnd end = ProcessEnd::NotStarted;
};

// Called once per chunk of at most 4096 bytes, in the order the child wrote
// them, on the thread that called runProcess; the view is valid during the call.
using ChunkHandler = std::function<void(BytesView chunk)>;

// Starts the program with standard output and standard error joined in one
// pipe and no standard input, hands every chunk to `onChunk` as soon as it has
// been read, then waits for the child. The wait sleeps in the kernel on the
// pipe, the child and the cancel sources at once, so no processor time is
// spent while the child is quiet, and a cancel is seen at once.
//
// The child is started in a process tree of its own (POSIX: a new process
// group; Windows: a job object that ends its processes when closed). When a
// limit is passed or a cancel source is cancelled, the whole tree is ended
// (POSIX: SIGTERM to the group, SIGKILL after a grace of one second), the
// child is reaped and `end` says why; a run never waits without end once a
// limit is set. Nothing is started when a cancel source is already cancelled.
// Keeps no state between calls, so several runs may go on at once on
// different threads.
ProcessOutcome runProcess(const ProcessSpec& request, const ChunkHandler& onChunk,
                          const RunLimits& limits = {});

// Full path of a program named without a directory, searched in the
// directories of the search path in order, never the current directory;
// nullopt when none has it.
std::optional<Text> findProgramInSearchPath(const Text& name);

}  // namespace pendrok::platform
