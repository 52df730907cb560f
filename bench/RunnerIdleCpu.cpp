// Processor time that the command runner costs while its child is quiet.
//
// Runs `sleep 5` through a CommandRunner and compares this process's own
// processor time (user + system, from getrusage) with the wall time of the
// run. A runner that reads blocking spends next to nothing; one that polls
// the pipe keeps a processor busy for the whole run.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "bench/BenchTable.h"
#include "workspace/CommandRunner.h"

namespace {

constexpr double kGoal = 0.01;  // under 1 % of one processor

double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main() {
  pendrok::CommandRunner runner;
  const pendrok::CommandLine command = pendrok::CommandLine(u"sleep").arg(u"5");

  const double processorBefore = processorSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  const bool ran = runner.run(command);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
  const double processor = processorSeconds() - processorBefore;

  if (!ran) {
    std::fprintf(stderr, "runner_idle_cpu: `sleep` could not be started\n");
    return 2;
  }
  const double fraction = processor / wall.count();
  const bool pass = fraction < kGoal;
  pendrok::bench::printRow(
      pendrok::bench::formatted("runner CPU while its child sleeps (%.2f s wall)", wall.count()),
      pendrok::bench::formatted("< %.0f%%", kGoal * 100),
      pendrok::bench::formatted("%.4f%%", fraction * 100), pass);
  return pass ? 0 : 1;
}
