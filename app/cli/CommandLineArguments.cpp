#include "app/cli/CommandLineArguments.h"

#include "platform/CodePages.h"
#include "workspace/Workspace.h"

namespace pendrok::cli {

namespace {

bool isHelp(const Text& argument) { return argument == u"--help" || argument == u"-h"; }

ParsedArguments usageError(std::string message) {
  return {ParsedArguments::Outcome::UsageError, {}, std::move(message)};
}

ParsedArguments help(std::string text) { return {ParsedArguments::Outcome::Help, {}, std::move(text)}; }

}  // namespace

ParsedArguments parseArguments(const std::vector<Text>& arguments) {
  if (arguments.empty()) return usageError("a command is needed");
  if (isHelp(arguments[0])) return help(helpText());
  const std::string name = platform::encodeUtf8(arguments[0]);
  const CommandInfo* command = findCommand(name);
  if (!command) return usageError("unknown command: " + name);

  Invocation invocation;
  invocation.command = command;
  std::vector<Text> positional;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const Text& argument = arguments[i];
    if (optionsEnded || argument.empty() || argument[0] != u'-') {
      positional.push_back(argument);
    } else if (argument == u"--") {
      optionsEnded = true;
    } else if (isHelp(argument)) {
      return help(commandHelpText(*command));
    } else if (argument == u"--json" && command->takesJson) {
      invocation.json = true;
    } else {
      return usageError(name + " has no option " + platform::encodeUtf8(argument));
    }
  }

  const std::size_t wanted = command->takesChangeFile ? 2 : 1;
  if (positional.size() != wanted) {
    return usageError(name + " takes " + std::string(command->arguments));
  }
  if (!hasExtension(positional[0], u".apk")) {
    return usageError("APK must name an .apk file: " + platform::encodeUtf8(positional[0]));
  }
  invocation.apk = positional[0];
  if (command->takesChangeFile) invocation.changeFile = positional[1];
  return {ParsedArguments::Outcome::Run, std::move(invocation), {}};
}

}  // namespace pendrok::cli
