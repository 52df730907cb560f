// The table a batch prints at its end: one row per variant with its result,
// its seconds and where to look (the package, or the log and the kept tree).
#pragma once

#include <string>
#include <vector>

namespace pendrok::cli {

struct VariantResult {
  std::string name;      // UTF-8
  bool produced = false;
  std::string failedStep;  // when not produced: "changes", "build", ...
  double seconds = 0;
  std::string package;   // when produced
  std::string log;       // the variant's log
  std::string tree;      // when not produced: the working tree kept
  bool cancelled = false;  // not produced because the batch was cancelled
  bool started = true;     // false for a variant the cancelled batch never began
};

// Columns "variant", "result", "seconds", "package or log", aligned for a
// terminal (a wide character counts two columns); rows in the order given.
std::string summaryTable(const std::vector<VariantResult>& results);

// How many columns a terminal gives the UTF-8 text.
std::size_t displayWidth(const std::string& utf8);

}  // namespace pendrok::cli
