// Helpers for the platform tests: runs of child_writer (child_writer.cpp),
// environment changes that are undone, and directory listings.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/support/ScopedEnvironment.h"

namespace pendrok::test {

// Full path of child_writer beside the running test binary.
Text childWriterPath();
// child_writer's file name ("child_writer" or "child_writer.exe").
Text childWriterFileName();

// A run of `program` with child_writer's commands, filled in for both forms:
// the argument vector and the Windows command line (every word in quotes).
platform::ProcessSpec childWriterSpec(const std::vector<Text>& commands,
                                      const Text& program = childWriterPath());

struct CapturedRun {
  platform::ProcessOutcome outcome;
  std::vector<Bytes> chunks;
  Bytes output() const;
};
CapturedRun runCapturing(const platform::ProcessSpec& spec, const platform::RunLimits& limits = {});

// Bytes as lower-case hexadecimal, for child_writer's out: and err: commands.
Text hex(BytesView bytes);

// The process ids child_writer wrote with its mypid and grandchild commands
// ("pid:<n>;"), in order.
std::vector<long> writtenProcessIds(BytesView output);
// Whether the process `id` still runs (a zombie does not count).
bool processRuns(long id);
// Waits up to `seconds` for the process to end; true once it does not run.
bool processEndsWithin(long id, int seconds);

// Number of entries directly in `directory`, to see that nothing was left behind.
std::size_t entriesIn(const std::filesystem::path& directory);

}  // namespace pendrok::test
