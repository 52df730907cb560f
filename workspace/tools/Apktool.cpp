#include "workspace/tools/Apktool.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <mutex>

#include "platform/FileTree.h"
#include "platform/Files.h"
#include "workspace/CommandRunner.h"
#include "workspace/Workspace.h"
#include "workspace/tools/JavaLocale.h"

namespace pendrok {

CommandLine Apktool::decode(const Text& programDirectory, const Text& apkPath,
                            const Text& projectDirectory) {
  CommandLine line = javaJarCommand(programPath(programDirectory, ProgramFile::ApktoolForUnpack), JavaTool::ApktoolUnpack);
  line.arg(u"d").quotedArg(apkPath).arg(u"-o").quotedArg(projectDirectory).arg(u"-f");
  return line;
}

CommandLine Apktool::decodeCode(const Text& programDirectory, const Text& apkPath, const Text& projectDirectory) {
  CommandLine line = decode(programDirectory, apkPath, projectDirectory);
  line.arg(u"-r");
  return line;
}

CommandLine Apktool::build(const Text& programDirectory, const Text& projectDirectory,
                           const Text& apkFileName, bool acceptsUseAapt1, std::uint64_t smaliBytes) {
  CommandLine line = javaJarCommand(programPath(programDirectory, ProgramFile::ApktoolForRepack), JavaTool::ApktoolBuild,
                                    smaliBytes);
  line.arg(u"b").quotedArg(projectDirectory).arg(u"-o").quotedArg(buildOutputPath(projectDirectory, apkFileName));
  if (acceptsUseAapt1) line.arg(u"--use-aapt1");
  return line;
}

CommandLine Apktool::buildWithAapt2(const Text& programDirectory, const Text& projectDirectory,
                                    const Text& apkFileName, std::uint64_t smaliBytes) {
  CommandLine line = build(programDirectory, projectDirectory, apkFileName, false, smaliBytes);
  line.arg(u"--use-aapt2");
  return line;
}

bool Apktool::aaptFailed(BytesView output) {
  constexpr std::string_view kCouldNotExec = "could not exec";
  for (std::size_t at = output.find(kCouldNotExec); at != BytesView::npos;
       at = output.find(kCouldNotExec, at + kCouldNotExec.size())) {
    // "… could not exec (exit code = 134): [<program>, <arguments>…]" on one line.
    const std::size_t lineEnd = std::min(output.find('\n', at), output.size());
    const std::size_t open = output.find('[', at);
    if (open == BytesView::npos || open > lineEnd) continue;
    const std::size_t comma = std::min(output.find_first_of(",]", open), lineEnd);
    std::string_view program = output.substr(open + 1, comma - open - 1);
    const std::size_t slash = program.find_last_of("/\\");
    if (slash != std::string_view::npos) program.remove_prefix(slash + 1);
    std::string name(program);
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name.ends_with(".exe")) name.resize(name.size() - 4);
    if (name == "aapt" || name == "aapt_64") return true;
  }
  return false;
}

std::uint64_t Apktool::smaliBytes(const Text& projectDirectory) {
  const std::optional<std::vector<platform::DirectoryEntry>> entries = platform::listDirectory(projectDirectory);
  if (!entries) return 0;
  std::uint64_t bytes = 0;
  for (const platform::DirectoryEntry& entry : *entries) {
    if (entry.directory && (entry.name == u"smali" || entry.name.starts_with(u"smali_"))) {
      const auto files = platform::filesBelow(projectDirectory + platform::kPathSeparator + entry.name);
      for (const platform::FileBelow& file : files.value_or(std::vector<platform::FileBelow>{})) {
        bytes += platform::fileSize(file.path).value_or(0);
      }
    }
  }
  return bytes;
}

std::vector<ProjectFile> Apktool::filesBuildWritesInPlace() { return {ProjectFile::AndroidManifest}; }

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

std::optional<Bytes> Apktool::declaredVersion(BytesView jar) {
  // A jar is a zip; an entry stored without compression keeps its text as it
  // is, so the launcher's manifest line can be found in the file's bytes. A
  // compressed manifest yields no such line.
  constexpr std::string_view kKey = "Implementation-Version: ";
  for (std::size_t at = jar.find(kKey); at != BytesView::npos; at = jar.find(kKey, at + 1)) {
    if (at != 0 && jar[at - 1] != '\n' && jar[at - 1] != '\r') continue;  // not a line's start
    const std::size_t start = at + kKey.size();
    const std::size_t end = jar.find_first_of("\r\n", start);
    if (end == BytesView::npos || end == start) return std::nullopt;
    return Bytes(jar.substr(start, end - start));
  }
  return std::nullopt;
}

bool Apktool::acceptsUseAapt1(const Text& programDirectory, const RunControl& control) {
  // The answers are shared by every thread; the lock is held only to look an
  // answer up or to store one, never while the jar is read or java runs, so a
  // java that hangs holds up only the run that asked it (until its limit).
  // Two threads that ask at once may both work the answer out; the first one
  // stored stays.
  static std::mutex mutex;
  static std::map<Text, bool> answers;  // jar path -> accepts the flag

  const Text jar = programPath(programDirectory, ProgramFile::ApktoolForUnpack);
  {
    std::lock_guard lock(mutex);
    if (auto known = answers.find(jar); known != answers.end()) return known->second;
  }
  auto remember = [&jar](bool accepts) {
    std::lock_guard lock(mutex);
    return answers.emplace(jar, accepts).first->second;
  };

  // The launcher laid out beside Pendrok names apktool's version in its
  // manifest; only another jar (apktool's own runnable one, whose manifest is
  // compressed) needs java. Reading even that jar costs less than a java start.
  if (std::optional<Bytes> bytes = platform::readWholeFile(jar); bytes) {
    if (std::optional<Bytes> version = declaredVersion(*bytes)) return remember(versionAcceptsUseAapt1(*version));
  }

  CommandLine probe = javaJarCommand(jar, JavaTool::ApktoolBuild);
  probe.arg(u"--version");
  const CapturedRun run = runCapturingOutput(probe, control);
  // No java yet, or a java that was ended (a limit, a cancel): ask again next time.
  if (!run.ran || run.end != platform::ProcessEnd::Exited) return true;
  return remember(run.exitCode != 0 || versionAcceptsUseAapt1(run.output));
}

}  // namespace pendrok
