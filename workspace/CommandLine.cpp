// A command to run, kept as program and arguments, rendered for each platform.
#include "workspace/CommandLine.h"

namespace pendrok {

CommandLine::CommandLine(Text program) : program_(std::move(program)) {}

CommandLine& CommandLine::arg(Text argument) {
  arguments_.push_back({std::move(argument), false});
  return *this;
}

CommandLine& CommandLine::quotedArg(Text argument) {
  arguments_.push_back({std::move(argument), true});
  return *this;
}

CommandLine& CommandLine::environment(Text name, Text value) {
  environment_.emplace_back(std::move(name), std::move(value));
  return *this;
}

CommandLine& CommandLine::insertBefore(TextView argument, const std::vector<Text>& bareArguments) {
  auto at = arguments_.begin();
  while (at != arguments_.end() && at->text != argument) ++at;
  std::vector<platform::CommandLineArgument> inserted;
  for (const Text& bare : bareArguments) inserted.push_back({bare, false});
  arguments_.insert(at, inserted.begin(), inserted.end());
  return *this;
}

Text CommandLine::windowsCommandLine() const { return platform::windowsCommandLine(program_, arguments_); }

std::vector<Text> CommandLine::argumentVector() const {
  std::vector<Text> vector;
  vector.reserve(arguments_.size());
  for (const auto& argument : arguments_) vector.push_back(argument.text);
  return vector;
}

platform::ProcessSpec CommandLine::toProcessSpec() const {
  return platform::ProcessSpec{program_, argumentVector(), windowsCommandLine(), environment_};
}

}  // namespace pendrok
