// The arguments of pendrok-cli, read into the command to run, a request for
// help, or a usage error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/cli/CommandTable.h"
#include "platform/Text.h"

namespace pendrok::cli {

struct Invocation {
  const CommandInfo* command = nullptr;
  Text apk;
  std::optional<Text> changeFile;  // for the commands that take one
  bool json = false;
};

struct ParsedArguments {
  enum class Outcome { Run, Help, UsageError };
  Outcome outcome = Outcome::UsageError;
  Invocation invocation;  // Run
  std::string text;       // Help: the help text; UsageError: what is wrong
};

// The arguments after the program name. Options: --help (or -h) anywhere,
// --json where the command takes it, and -- before arguments that begin with
// a dash. APK must name an .apk file, as the window's picker only offers those
// (its project directory is the path without those four characters, and the
// unpack replaces that directory).
ParsedArguments parseArguments(const std::vector<Text>& arguments);

}  // namespace pendrok::cli
