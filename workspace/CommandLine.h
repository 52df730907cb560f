// A command to run: a program and its arguments, kept apart so that no shell
// ever sees a path or a box's text. It renders the exact Windows command line
// (every quoted argument in double quotes) and the argument vector that POSIX
// programs receive.
#pragma once

#include <utility>
#include <vector>

#include "platform/Process.h"
#include "platform/Text.h"

namespace pendrok {

class CommandLine {
 public:
  CommandLine() = default;
  explicit CommandLine(Text program);

  // An argument written bare on the Windows line (an option, a command word).
  CommandLine& arg(Text argument);
  // An argument written in double quotes on the Windows line (a path).
  CommandLine& quotedArg(Text argument);
  // A variable for the child's environment only; secrets travel this way.
  CommandLine& environment(Text name, Text value);
  // Bare arguments put before the first argument equal to `argument` (at
  // the end when there is none).
  CommandLine& insertBefore(TextView argument, const std::vector<Text>& bareArguments);

  bool empty() const { return program_.empty(); }
  const Text& program() const { return program_; }

  // Program and arguments joined by single blanks, quoted ones in double
  // quotes (platform::windowsCommandLine).
  Text windowsCommandLine() const;
  // The arguments after the program, unquoted.
  std::vector<Text> argumentVector() const;
  const std::vector<std::pair<Text, Text>>& extraEnvironment() const { return environment_; }

  platform::ProcessSpec toProcessSpec() const;

 private:
  Text program_;
  std::vector<platform::CommandLineArgument> arguments_;
  std::vector<std::pair<Text, Text>> environment_;
};

}  // namespace pendrok
