/*
 * Finds a zipalign program and builds the command that aligns a package with it.
 */
#include "workspace/tools/Zipalign.h"

#include "platform/Files.h"
#include "platform/Process.h"

namespace pendrok {

namespace {
#ifdef _WIN32
constexpr char16_t kProgramName[] = u"zipalign.exe";
#else
constexpr char16_t kProgramName[] = u"zipalign";
#endif
}  // namespace

CommandLine Zipalign::align(const Text& program, const Text& input, const Text& output) {
  CommandLine line(program);
  line.arg(u"-p").arg(u"-f").arg(u"4").quotedArg(input).quotedArg(output);
  return line;
}

std::optional<Text> Zipalign::locate(const Text& programDirectory) {
  if (auto found = platform::findProgramInSearchPath(kProgramName)) return found;
  // Joined without a separator, so the directory must already end in one. If it is empty, the bare
  // name would be looked up in the current directory, hence the check.
  Text beside = programDirectory + kProgramName;
  if (!programDirectory.empty() && platform::isFile(beside)) {
    return beside;
  }
  return std::nullopt;
}

}  // namespace pendrok
