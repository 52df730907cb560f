#include "tests/platform/PlatformTestSupport.h"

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

CapturedRun runCapturing(const platform::ProcessSpec& spec) {
  CapturedRun run;
  run.outcome = platform::runProcess(spec, [&](BytesView chunk) { run.chunks.emplace_back(chunk); });
  return run;
}

Text hex(BytesView bytes) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  Text out;
  for (unsigned char byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

std::size_t entriesIn(const std::filesystem::path& directory) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory),
                                                std::filesystem::directory_iterator()));
}

}  // namespace pendrok::test
