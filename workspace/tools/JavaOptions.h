// The options of the Java virtual machine for each Java tool Pendrok runs.
//
// Every tool is a short batch run on one or two processors: java's defaults
// (the optimising compiler, the parallel collector sized for a server, a heap
// of a quarter of the memory) cost more processor time and memory than they
// save. Measured on a 2-processor machine with OpenJDK 17 and apktool 2.7.0,
// on the sample client and on a client of 20,000 smali classes
// (bench/whole_road.py):
//   -XX:TieredStopAtLevel=1  the quick compiler only: the runs are too short
//                            for the optimising one to pay for its own work;
//   -XX:+UseSerialGC         one collector thread and a heap that grows only
//                            as far as it must, instead of several threads
//                            competing with the compiler for two processors;
//   -XX:-UsePerfData         no shared statistics file in the temp directory.
// Both sizes win with each; none is kept that wins on one only.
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
