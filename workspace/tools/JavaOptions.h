// The options of the Java virtual machine for each Java tool Pendrok runs.
//
// Every tool is a short batch run on one or two processors: java's defaults
// (the optimising compiler, the G1 collector with its concurrent threads, a heap
// of a quarter of the memory) cost more processor time and memory than they
// save:
//   -XX:TieredStopAtLevel=1  the quick compiler only: the runs are too short
//                            for the optimising one to pay for its own work;
//   -XX:+UseSerialGC         one collector thread and a heap that grows only
//                            as far as it must, instead of G1's threads
//                            competing with the compiler for two processors;
//   -XX:-UsePerfData         no shared statistics file in the temp directory.
// On a 2-processor machine with OpenJDK 17 and apktool 2.7.0 the whole road
// with these took about 0.7 of the time of the same commands with java's
// defaults, and its largest process about 0.6 of the memory, on the sample
// client (bench/whole_road.py, which measures the large client too).
//
// PENDROK_JAVA_OPTIONS adds the operator's own options after these, so that
// a later one overrides Pendrok's (for java the last of two settings wins).
// Its value is split at blanks (spaces and tabs) with no quoting: an option
// cannot itself contain a blank.
#pragma once

#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/Environment.h"
#include "platform/Text.h"

namespace pendrok {

enum class JavaTool {
  ApktoolUnpack,
  ApktoolBuild,
  ApksignerSign,
  ApksignerVerify,
  Keytool,
};

inline constexpr char16_t kJavaOptionsVariable[] = u"PENDROK_JAVA_OPTIONS";

// The options Pendrok itself gives java for `tool`, in order.
inline std::vector<Text> ownJavaOptions(JavaTool tool) {
  switch (tool) {
    case JavaTool::ApktoolUnpack:
    case JavaTool::ApktoolBuild:
    case JavaTool::ApksignerSign:
    case JavaTool::ApksignerVerify:
    case JavaTool::Keytool:
      return {u"-XX:TieredStopAtLevel=1", u"-XX:+UseSerialGC", u"-XX:-UsePerfData"};
  }
  return {};
}

// `value` split at spaces and tabs, empty pieces dropped.
inline std::vector<Text> splitJavaOptions(const Text& value) {
  std::vector<Text> options;
  Text current;
  for (char16_t c : value) {
    if (c == u' ' || c == u'\t') {
      if (!current.empty()) options.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) options.push_back(std::move(current));
  return options;
}

// Pendrok's options for `tool`, then those of PENDROK_JAVA_OPTIONS.
inline std::vector<Text> javaOptions(JavaTool tool) {
  std::vector<Text> options = ownJavaOptions(tool);
  if (std::optional<Text> extra = platform::environmentVariable(kJavaOptionsVariable)) {
    for (Text& option : splitJavaOptions(*extra)) options.push_back(std::move(option));
  }
  return options;
}

}  // namespace pendrok
