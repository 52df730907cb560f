// The benchmarks' common output: rows of the table that scripts/bench prints
// under the header "figure | goal | measured | pass/fail", and the median
// that every repeated measurement reports.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace pendrok::bench {

inline void printRow(const std::string& figure, const std::string& goal, const std::string& measured,
                     bool pass) {
  std::printf("%s | %s | %s | %s\n", figure.c_str(), goal.c_str(), measured.c_str(),
              pass ? "pass" : "fail");
  std::fflush(stdout);
}

// A row that informs and has no goal of its own.
inline void printInformation(const std::string& figure, const std::string& measured) {
  std::printf("%s | - | %s | info\n", figure.c_str(), measured.c_str());
  std::fflush(stdout);
}

template <class... Arguments>
std::string formatted(const char* format, Arguments... arguments) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, arguments...);
  return buffer;
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Wall seconds that `work` takes.
template <class Work>
double secondsOf(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace pendrok::bench
