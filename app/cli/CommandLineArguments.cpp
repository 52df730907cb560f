#include "app/cli/CommandLineArguments.h"

#include <charconv>

#include "package/SplitSet.h"
#include "platform/CodePages.h"
#include "platform/PathText.h"
#include "workspace/Workspace.h"

namespace pendrok::cli {

namespace {

bool isHelp(const Text& argument) { return argument == u"--help" || argument == u"-h"; }

ParsedArguments usageError(std::string message, const CommandInfo* command = nullptr) {
  return {ParsedArguments::Outcome::UsageError, {}, std::move(message), command};
}

ParsedArguments help(std::string text) { return {ParsedArguments::Outcome::Help, {}, std::move(text)}; }

// A whole decimal number in [minimum, maximum], or nullopt.
std::optional<int> numberIn(std::string_view text, int minimum, int maximum) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end pointer must reach the end of the text, which refuses "12x" after reading 12. Empty
  // text and numbers too large for int come back as an error, and "-1" parses but falls below the
  // minimums used here.
  if (error != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum) {
    return std::nullopt;
  }
  return value;
}

// "K/N" with 0 <= K < N.
std::optional<Shard> shardOf(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  // The count is read first because it bounds the index: "3/4" allows 0 to 3 and passes, while
  // "4/4" is refused. In "1/2/3" the part after the first slash is "2/3", which is no whole
  // number.
  const std::optional<int> count = numberIn(text.substr(slash + 1), 1, 1000000);
  if (!count) return std::nullopt;
  const std::optional<int> index = numberIn(text.substr(0, slash), 0, *count - 1);
  if (!index) return std::nullopt;
  return Shard{*index, *count};
}

// The options that take a value.
enum class ValueOption { None, Keystore, KeyAlias, Jobs, Shard, Name, Package };

// An option that belongs to another command yields None, so it is reported just like an unknown
// one.
ValueOption valueOption(const Text& name, const CommandInfo& command) {
  if (command.takesKey && name == u"--keystore") return ValueOption::Keystore;
  if (command.takesKey && name == u"--key-alias") return ValueOption::KeyAlias;
  if (command.takesBatch && name == u"--jobs") return ValueOption::Jobs;
  if (command.takesBatch && name == u"--shard") return ValueOption::Shard;
  if (command.takesExpectations && name == u"--name") return ValueOption::Name;
  if (command.takesExpectations && name == u"--package") return ValueOption::Package;
  return ValueOption::None;
}

// Stores the option's value; a message when the value is wrong.
std::optional<std::string> takeValue(ValueOption option, const Text& value, Invocation& invocation) {
  const std::string text = platform::encodeUtf8(value);
  switch (option) {
    case ValueOption::Keystore:
      if (value.empty()) return "--keystore needs a file";
      invocation.keystore = value;
      return std::nullopt;
    case ValueOption::KeyAlias:
      if (value.empty()) return "--key-alias needs an alias";
      invocation.keyAlias = value;
      return std::nullopt;
    case ValueOption::Jobs:
      // Assigned before the test, so a bad number leaves jobs empty; the caller then drops the
      // whole invocation with the error.
      invocation.jobs = numberIn(text, 1, 1024);
      if (!invocation.jobs) return "--jobs takes a number from 1 to 1024: " + text;
      return std::nullopt;
    case ValueOption::Shard: {
      const std::optional<Shard> shard = shardOf(text);
      if (!shard) return "--shard takes K/N with 0 <= K < N: " + text;
      invocation.shard = *shard;
      return std::nullopt;
    }
    case ValueOption::Name:
      if (value.empty()) return "--name needs a name";
      invocation.newName = value;
      return std::nullopt;
    case ValueOption::Package:
      if (value.empty()) return "--package needs a package name";
      invocation.newPackage = value;
      return std::nullopt;
    case ValueOption::None:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> notASplitSet(const Text& path) {
  if (splitSetKindOf(path)) return std::nullopt;
  return "--merge takes a split set (.xapk, .apks, .apkm or a folder of split packages): " +
         platform::encodeUtf8(path);
}

// show reads a split set too.
std::optional<std::string> notAPackageToShow(const Text& path) {
  if (platform::hasExtension(path, u".apk") || splitSetKindOf(path)) return std::nullopt;
  return "APK must name an .apk file or a split set (.xapk, .apks, .apkm, a folder of splits): " +
         platform::encodeUtf8(path);
}

// rebrand, batch and check take a split set too, as show does.
std::optional<std::string> notAPackage(const Text& path, const CommandInfo& command) {
  if (takesSplitSets(command.command)) return notAPackageToShow(path);
  if (platform::hasExtension(path, u".apk")) return std::nullopt;
  return "APK must name an .apk file: " + platform::encodeUtf8(path);
}

}  // namespace

ParsedArguments parseArguments(const std::vector<Text>& arguments) {
  if (arguments.empty()) return usageError("a command is needed");
  if (isHelp(arguments[0])) return help(helpText());
  if (arguments[0] == u"--version") return help(versionText());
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
      continue;
    }
    if (argument == u"--") {
      optionsEnded = true;
      continue;
    }
    if (isHelp(argument)) return help(commandHelpText(*command));
    if (argument == u"--json" && command->takesJson) {
      invocation.json = true;
      continue;
    }
    if (argument == u"--merge" && command->takesMerge()) {
      invocation.merge = true;
      continue;
    }
    if (argument == u"--verify-with-apksigner" && command->takesKey) {
      invocation.verifyWithApksigner = true;
      continue;
    }
    // --option VALUE or --option=VALUE
    const std::size_t equals = argument.find(u'=');
    const Text optionName = argument.substr(0, equals);
    const ValueOption option = valueOption(optionName, *command);
    if (option == ValueOption::None) {
      return usageError(name + " has no option " + platform::encodeUtf8(optionName), command);
    }
    Text value;
    if (equals != Text::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return usageError(platform::encodeUtf8(optionName) + " needs a value", command);
    }
    if (std::optional<std::string> wrong = takeValue(option, value, invocation)) return usageError(*wrong, command);
  }

  const bool batch = command->operands == Operands::PackageOutputVariants;
  const std::size_t wanted = command->operands == Operands::Package ? 1 : 2;
  if (batch ? positional.size() < 3 : positional.size() != wanted) {
    return usageError(name + " takes " + std::string(command->arguments), command);
  }
  const std::optional<std::string> wrong = invocation.merge ? notASplitSet(positional[0])
                                           : command->command == Command::Show ? notAPackageToShow(positional[0])
                                                                               : notAPackage(positional[0], *command);
  if (wrong) return usageError(*wrong, command);
  invocation.apk = positional[0];
  if (command->operands == Operands::VariantAndOriginal) {
    if (std::optional<std::string> wrong = notAPackage(positional[1], *command)) return usageError(*wrong, command);
    invocation.original = positional[1];
  } else if (batch) {
    invocation.outputDirectory = positional[1];
    invocation.variantFiles.assign(positional.begin() + 2, positional.end());
  } else if (command->takesChangeFile()) {
    invocation.changeFile = positional[1];
  }
  return {ParsedArguments::Outcome::Run, std::move(invocation), {}};
}

}  // namespace pendrok::cli
