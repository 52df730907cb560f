#include "workspace/tools/Apktool.h"

#include <charconv>
#include <map>
#include <mutex>

#include "workspace/CommandRunner.h"
#include "workspace/Workspace.h"
#include "workspace/tools/JavaLocale.h"

namespace pendrok {

CommandLine Apktool::decode(const Text& programDirectory, const Text& apkPath,
                            const Text& projectDirectory) {
  CommandLine line = javaJarCommand(programPath(programDirectory, ProgramFile::ApktoolForUnpack));
  line.arg(u"d").quotedArg(apkPath).arg(u"-o").quotedArg(projectDirectory).arg(u"-f");
  return line;
}

CommandLine Apktool::build(const Text& programDirectory, const Text& projectDirectory,
                           const Text& apkFileName, bool acceptsUseAapt1) {
  CommandLine line = javaJarCommand(programPath(programDirectory, ProgramFile::ApktoolForRepack));
  line.arg(u"b").quotedArg(projectDirectory).arg(u"-o").quotedArg(buildOutputPath(projectDirectory, apkFileName));
  if (acceptsUseAapt1) line.arg(u"--use-aapt1");
  return line;
}

bool Apktool::versionAcceptsUseAapt1(BytesView versionOutput) {
  // The first "<major>.<minor>" in the output.
  for (std::size_t i = 0; i < versionOutput.size(); ++i) {
    if (versionOutput[i] < '0' || versionOutput[i] > '9') continue;
    int major = 0, minor = 0;
    const char* end = versionOutput.data() + versionOutput.size();
    auto first = std::from_chars(versionOutput.data() + i, end, major);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != '.') return true;
    auto second = std::from_chars(first.ptr + 1, end, minor);
    if (second.ec != std::errc()) return true;
    return major > 2 || (major == 2 && minor >= 8);
  }
  return true;
}

bool Apktool::acceptsUseAapt1(const Text& programDirectory) {
  static std::mutex mutex;
  static std::map<Text, bool> answers;  // jar path -> accepts the flag

  Text jar = programPath(programDirectory, ProgramFile::ApktoolForUnpack);
  std::lock_guard lock(mutex);
  if (auto known = answers.find(jar); known != answers.end()) return known->second;

  CommandLine probe = javaJarCommand(jar);
  probe.arg(u"--version");
  const CapturedRun run = runCapturingOutput(probe);
  if (!run.ran) return true;  // no java yet: ask again next time
  bool accepts = run.exitCode != 0 || versionAcceptsUseAapt1(run.output);
  answers.emplace(jar, accepts);
  return accepts;
}

}  // namespace pendrok
