// The commands of pendrok-cli, and the help texts made from them.
#pragma once

#include <string>
#include <string_view>

namespace pendrok::cli {

enum class Command { Unpack, Show, Apply, Build, Sign, Rebrand };

struct CommandInfo {
  Command command;
  std::string_view name;
  std::string_view arguments;  // as the usage line writes them
  std::string_view summary;
  bool takesChangeFile;        // a second argument: CHANGES.ini
  bool takesJson;              // the option --json
};

// The command of that name, or null.
const CommandInfo* findCommand(std::string_view name);

// The usage lines of every command, printed after a usage error.
std::string usageText();
// What `pendrok-cli --help` prints: every command, the change file, the exit statuses.
std::string helpText();
// What `pendrok-cli COMMAND --help` prints.
std::string commandHelpText(const CommandInfo& command);

}  // namespace pendrok::cli
