// The commands of pendrok-cli, and the help texts made from them.
#pragma once

#include <string>
#include <string_view>

namespace pendrok::cli {

enum class Command { Unpack, Show, Apply, Build, Sign, Rebrand, Batch, Check };

// What follows the command name.
enum class Operands {
  Package,                // APK
  PackageAndChangeFile,   // APK CHANGES.ini
  PackageOutputVariants,  // CLIENT.apk OUTDIR VARIANT.ini...
  VariantAndOriginal,     // VARIANT.apk ORIGINAL.apk
};

struct CommandInfo {
  Command command;
  std::string_view name;
  std::string_view arguments;  // as the usage line writes them
  std::string_view summary;
  Operands operands;
  bool takesJson;     // the option --json
  bool takesKey;      // the options --keystore and --key-alias: the command signs
  bool takesBatch;    // the options --jobs and --shard
  bool takesExpectations;  // the options --name and --package: what the variant was asked to be

  // The option --merge: a split set made into one package first.
  bool takesMerge() const { return command == Command::Rebrand || command == Command::Batch; }

  bool takesChangeFile() const {
    return operands == Operands::PackageAndChangeFile || operands == Operands::PackageOutputVariants;
  }
};

// Whether the command takes a split set (.xapk, .apks, .apkm, a folder of
// splits) where it takes a package: rebrand, batch and check.
bool takesSplitSets(Command command);

// The command of that name, or null.
const CommandInfo* findCommand(std::string_view name);

// The usage lines of every command, printed after a usage error that names
// no command.
std::string usageText();
// The usage of one command, printed after a usage error of that command.
std::string usageText(const CommandInfo& command);
// What `pendrok-cli --version` prints: "pendrok-cli <version>".
std::string versionText();
// What `pendrok-cli --help` prints: every command, the change file, the exit statuses.
std::string helpText();
// What `pendrok-cli COMMAND --help` prints.
std::string commandHelpText(const CommandInfo& command);

}  // namespace pendrok::cli
