/*
 * Runs the child program and inspects what it leaves behind. A specification built from commands
 * goes to runCapturing, which collects the output in chunks; the process ids are then parsed from
 * that output and polled until those processes have ended.
 */
#include "tests/platform/PlatformTestSupport.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/Environment.h"
#include "platform/Files.h"
#include "tests/support/TestSupport.h"

namespace pendrok::test {

Text childWriterFileName() {
#ifdef _WIN32
  return u"child_writer.exe";
#else
  return u"child_writer";
#endif
}

Text childWriterPath() { return textPath(testBinaryDirectory()) + platform::kPathSeparator +
                                childWriterFileName(); }

// Words are quoted but not escaped, so on Windows a command must not contain a quote or end in a
// backslash.
platform::ProcessSpec childWriterSpec(const std::vector<Text>& commands, const Text& program) {
  platform::ProcessSpec spec;
  spec.program = program;
  spec.arguments = commands;
  spec.windowsCommandLine = u"\"" + program + u"\"";
  for (const Text& command : commands) spec.windowsCommandLine += u" \"" + command + u"\"";
  return spec;
}

Bytes CapturedRun::output() const {
  Bytes all;
  for (const Bytes& chunk : chunks) all += chunk;
  return all;
}

CapturedRun runCapturing(const platform::ProcessSpec& spec, const platform::RunLimits& limits) {
  CapturedRun run;
  // Each chunk is stored separately, so tests can check the boundaries as well as the joined
  // output.
  run.outcome = platform::runProcess(spec, [&](BytesView chunk) { run.chunks.emplace_back(chunk); }, limits);
  return run;
}

Text hex(BytesView bytes) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  Text out;
  // Unsigned, so that bytes above 0x7F do not give a negative index: 0xC8 yields digits 12 and 8,
  // "c8".
  for (unsigned char byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

std::vector<long> writtenProcessIds(BytesView output) {
  std::vector<long> ids;
  constexpr std::string_view kKey = "pid:";
  for (std::size_t at = output.find(kKey); at != BytesView::npos; at = output.find(kKey, at + 1)) {
    const std::size_t end = output.find(';', at);
    // An id without its closing semicolon was cut off and is not counted.
    if (end == BytesView::npos) break;
    try {
      ids.push_back(std::stol(std::string(output.substr(at + kKey.size(), end - at - kKey.size()))));
    } catch (const std::exception&) {
      // "pid:none;", written when a grandchild could not start, becomes -1: it still counts as an
      // entry, but processRuns takes it as not running.
      ids.push_back(-1);
    }
  }
  return ids;
}

bool processRuns(long id) {
  if (id <= 0) return false;
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (!process) return false;
  // A process handle is signalled once the process has ended, so a timeout after waiting 0 ms
  // means it still runs.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
#else
  // The third field of /proc/<id>/stat is the state; 'Z' is a zombie.
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The second field is the program name in parentheses and may itself contain spaces or a ')', so
  // the last one is sought; the state follows after one blank.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
#endif
}

bool processEndsWithin(long id, int seconds) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (processRuns(id)) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::size_t entriesIn(const std::filesystem::path& directory) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory),
                                                std::filesystem::directory_iterator()));
}

}  // namespace pendrok::test
