// What the benchmarks that run programs and time files share: a path as the
// core's text, a program run to its end with its output dropped, and a row's
// median with its spread.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchTable.h"
#include "platform/CodePages.h"
#include "platform/Process.h"

namespace pendrok::bench {

inline Text textOf(const std::filesystem::path& path) { return platform::decodeUtf8(path.string()); }

// Whether `program` ran and exited with 0; `environment` is added to this
// process's own for the child.
inline bool runProgram(const Text& program, std::vector<Text> arguments,
                       std::vector<std::pair<Text, Text>> environment = {}) {
  platform::ProcessSpec spec{program, std::move(arguments), {}, {}};
  spec.extraEnvironment = std::move(environment);
  const platform::ProcessOutcome outcome = platform::runProcess(spec, [](BytesView) {});
  return outcome.ran && outcome.exitCode == 0;
}

// "1.23 s (1.10-1.50 s)": the median, the fastest and the slowest.
inline std::string secondsSpread(const std::vector<double>& seconds) {
  const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
  return formatted("%.2f s (%.2f-%.2f s)", median(seconds), *low, *high);
}

}  // namespace pendrok::bench
