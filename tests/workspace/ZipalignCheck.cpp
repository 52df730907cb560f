#include "tests/workspace/ZipalignCheck.h"

#include <cstdio>
#include <string>

#include "platform/Process.h"
#include "tests/support/TestSupport.h"

namespace pendrok::test {

std::optional<bool> zipalignAccepts(const std::filesystem::path& package) {
  const std::optional<Text> zipalign = platform::findProgramInSearchPath(u"zipalign");
  if (!zipalign) return std::nullopt;
  platform::ProcessSpec check;
  check.program = *zipalign;
  check.arguments = {u"-c", u"-p", u"4", textPath(package)};
  check.windowsCommandLine = u"zipalign -c -p 4 \"" + textPath(package) + u"\"";
  std::string output;
  const platform::ProcessOutcome outcome =
      platform::runProcess(check, [&output](BytesView chunk) { output.append(chunk); });
  const bool accepted = outcome.ran && outcome.exitCode == 0;
  // zipalign names the entries it finds unaligned: a failure shows them.
  if (!accepted) std::fprintf(stderr, "zipalign -c -p 4 (exit status %d):\n%s\n", outcome.exitCode, output.c_str());
  return accepted;
}

}  // namespace pendrok::test
