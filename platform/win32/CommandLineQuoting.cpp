// How a program and its arguments are written as the one command line that
// CreateProcessW takes. Pure text, so it is built on every system.
#include "platform/Process.h"

namespace pendrok::platform {

Text windowsCommandLine(const Text& program, const std::vector<CommandLineArgument>& arguments) {
  Text line = program.find(u' ') == Text::npos ? program : u'"' + program + u'"';
  for (const CommandLineArgument& argument : arguments) {
    line += u' ';
    if (argument.quoted) {
      line += u'"' + argument.text + u'"';
    } else {
      line += argument.text;
    }
  }
  return line;
}

}  // namespace pendrok::platform
