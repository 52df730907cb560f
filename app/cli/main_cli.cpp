// pendrok-cli: the whole road without a window, for build machines and for
// re-branding one client for many servers.
#include <cstdio>
#include <iostream>
#include <vector>

#include "workspace/ProgramSearchPath.h"
#include "app/cli/CommandExecution.h"
#include "app/cli/CommandLineArguments.h"
#include "app/cli/ExitStatus.h"
#include "platform/CancelSource.h"
#include "platform/CodePages.h"
#include "platform/Interrupts.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

using namespace pendrok::cli;

int runCommandLine(const std::vector<pendrok::Text>& arguments) {
  const ParsedArguments parsed = parseArguments(arguments);
  switch (parsed.outcome) {
    case ParsedArguments::Outcome::Help:
      std::cout << parsed.text;
      return kExitSucceeded;
    case ParsedArguments::Outcome::UsageError:
      std::cerr << "pendrok-cli: " << parsed.text << "\n\n"
                << (parsed.command ? usageText(*parsed.command) : usageText());
      return kExitUsage;
    case ParsedArguments::Outcome::Run:
      break;
  }
  // The tools beside the program are found as the window finds them.
  pendrok::appendProgramDirectoryToSearchPath();
  // Ctrl-C cancels the process-wide work: every tool run ends its process
  // tree at once, the step that ran fails, no further step (or variant)
  // starts, and the command ends with its own report and status 130.
  pendrok::platform::CancelSource& interrupt = pendrok::platform::processCancel();
  if (!pendrok::platform::cancelOnInterrupt(interrupt)) {
    std::cerr << "pendrok-cli: warning: Ctrl-C cannot be caught; it would leave the tools running" << std::endl;
  }
  const int status = execute(parsed.invocation, std::cout, std::cerr);
  if (interrupt.cancelled() && status != kExitSucceeded) {
    std::cerr << "pendrok-cli: cancelled" << std::endl;
    return kExitCancelled;
  }
  return status;
}

}  // namespace

#ifdef _WIN32
// The arguments as UTF-16, whatever the ANSI code page; the output is UTF-8
// bytes whose line ends stay as the log has them.
int wmain(int argc, wchar_t* argv[]) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The output is UTF-8; a console shows it as such only in code page 65001.
  SetConsoleOutputCP(CP_UTF8);
  std::vector<pendrok::Text> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  return runCommandLine(arguments);
}
#else
int main(int argc, char* argv[]) {
  std::vector<pendrok::Text> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(pendrok::platform::decodeUtf8(argv[i]));
  return runCommandLine(arguments);
}
#endif
