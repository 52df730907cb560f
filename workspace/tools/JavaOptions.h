// The options of the Java virtual machine for each Java tool Pendrok runs,
// chosen by measurement on the sample client (1 MB), the large synthetic
// client (23 MB) and a game-size client (the sample with 400 MB of stored
// asset bundles), on a 2-processor machine with OpenJDK 17:
//   -XX:+UseSerialGC         one collector thread and a heap that grows only
//                            as far as it must, instead of G1's threads
//                            competing with the compiler for two processors;
//   -XX:-UsePerfData         no shared statistics file in the temp directory;
//   -XX:TieredStopAtLevel=1  the quick compiler only, for every run whose
//                            work is too short for the optimising compiler to
//                            pay for itself: apktool's unpack always, apktool's build of less than 4 MiB of
//                            smali, and apksigner on packages under 8 MiB.
// apksigner on a larger package hashes every byte of it (entry digests,
// signature-scheme chunks): there the optimising compiler pays many times
// over. Signing the game-size client took 15.1 s with the quick compiler
// only and 2.5 s with both; verifying it 10.3 s and 1.7 s; java's defaults
// (G1) 4.9 s and 2.4 s. On the 23 MB client both compilers already win
// (signing 0.72-0.86 s against 0.89-1.16 s, verifying 0.52-0.65 s against
// 0.89-1.06 s); on the sample the quick compiler alone is still ahead by a
// few hundredths of a second.
// apktool's build assembles every smali class into dex: on the 23 MB client
// (17.8 MB of smali in 20,000 classes) it took 9.9-10.2 s with the quick
// compiler only and 8.2 s with both (java's defaults 8.3 s); the sample's
// 61 KB of smali is over before the optimising compiler would start. Its
// unpack of the same client keeps the quick compiler: 4.1-4.3 s against
// 5.9-6.8 s with both.
//
// PENDROK_JAVA_OPTIONS adds the operator's own options after these, so that
// a later one overrides Pendrok's (for java the last of two settings wins):
// a front end reads it and hands it down in the run's control, and the
// runner puts the options before java's -jar (withOperatorJavaOptions). Its
// value is split at blanks (spaces and tabs) with no quoting: an option
// cannot itself contain a blank.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/Text.h"
#include "workspace/CommandLine.h"

namespace pendrok {

enum class JavaTool {
  ApktoolUnpack,
  ApktoolBuild,
  ApksignerSign,
  ApksignerVerify,
};

// From this size on, apksigner's work on a package pays for the optimising compiler.
inline constexpr std::uint64_t kOptimisingCompilerPackageBytes = 8ull << 20;
// From this much smali on, apktool's build pays for it.
inline constexpr std::uint64_t kOptimisingCompilerCodeBytes = 4ull << 20;

// The options Pendrok itself gives java for `tool`, in order; `workBytes` is
// the size of the tool's work (0 when unknown or none): the package that
// apksigner reads, the smali that apktool's build assembles.
inline std::vector<Text> ownJavaOptions(JavaTool tool, std::uint64_t workBytes = 0) {
  std::vector<Text> options{u"-XX:+UseSerialGC", u"-XX:-UsePerfData"};
  const bool hashesLargePackage = (tool == JavaTool::ApksignerSign || tool == JavaTool::ApksignerVerify) &&
                                  workBytes >= kOptimisingCompilerPackageBytes;
  const bool assemblesMuchCode = tool == JavaTool::ApktoolBuild && workBytes >= kOptimisingCompilerCodeBytes;
  if (!hashesLargePackage && !assemblesMuchCode) options.insert(options.begin(), u"-XX:TieredStopAtLevel=1");
  return options;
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

// A java command with the operator's options after Pendrok's own, before
// its -jar; any other command as it is.
inline CommandLine withOperatorJavaOptions(const CommandLine& command, const std::vector<Text>& options) {
  if (options.empty() || command.program() != u"java") return command;
  CommandLine line = command;
  line.insertBefore(u"-jar", options);
  return line;
}

}  // namespace pendrok
