// pendrok-cli: the whole road without a window, for build machines and for
// re-branding one client for many servers.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "app/cli/CliSession.h"
#include "platform/CodePages.h"
#include "settings/FileAccess.h"

namespace {

using pendrok::Text;
using namespace pendrok::cli;

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct CommandHelp {
  const char* name;
  const char* arguments;
  const char* what;
};

constexpr CommandHelp kCommands[] = {
    {"unpack", "APK", "unpack APK into its project directory, then print its settings"},
    {"show", "APK [--json]", "print the settings of APK's unpacked project"},
    {"apply", "APK CHANGES.ini", "change the settings named in CHANGES.ini ([rebrand] section)"},
    {"build", "APK", "repack the project into <project>/dist/<name>.apk"},
    {"sign", "APK", "sign the build output into <project>/dist/new_<name>.apk"},
    {"rebrand", "APK CHANGES.ini", "unpack, apply, build and sign; prints the signed package last"},
};

void printUsage(std::ostream& out) {
  out << "usage: pendrok-cli COMMAND APK [ARGUMENTS]\n\ncommands:\n";
  for (const CommandHelp& command : kCommands) {
    out << "  pendrok-cli " << command.name << ' ' << command.arguments << "\n      " << command.what
        << '\n';
  }
  out << "\nAPK is the package as it is picked in the window: its project directory is its\n"
         "path without the last four characters. CHANGES.ini keys: ";
  for (std::size_t i = 0; i < kChangeKeys.size(); ++i) out << (i ? ", " : "") << kChangeKeys[i];
  out << ".\nThe keystore password comes from PENDROK_KEYSTORE_PASSWORD when it is set.\n";
}

const CommandHelp* findCommand(const std::string& name) {
  for (const CommandHelp& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

int usageError(const std::string& message) {
  std::cerr << "pendrok-cli: " << message << "\n\n";
  printUsage(std::cerr);
  return kUsage;
}

Text fromArgument(const char* argument) { return pendrok::platform::decodeUtf8(argument); }

int run(const std::string& command, const Text& apk, const std::optional<Text>& changesPath, bool json) {
  std::optional<std::vector<Change>> changes;
  if (changesPath) {
    std::string error;
    changes = readChangeFile(*changesPath, &error);
    if (!changes) {
      std::cerr << "pendrok-cli: " << error << '\n';
      return kFailed;
    }
  }

  // A build machine has no desktop: the folders the window would open stay closed.
  pendrok::FormServices services = pendrok::FormServices::system();
  services.shellOpen = [](const Text&) {};
  CliSession session(std::cout, std::cerr, std::move(services));
  session.choosePackage(apk);
  const bool unpacks = command == "unpack" || command == "rebrand";
  if (!unpacks && !pendrok::fileExists(session.projectDirectory())) {
    std::cerr << "pendrok-cli: no unpacked project at "
              << pendrok::platform::encodeUtf8(session.projectDirectory()) << '\n';
    return kFailed;
  }
  auto printSettings = [&session, json] {
    session.readSettings();
    std::cout << (json ? settingsAsJson(session.settings()) + "\n" : settingsAsText(session.settings()));
  };

  bool succeeded = true;
  if (command == "unpack") {
    succeeded = session.unpack();
    if (succeeded) printSettings();
  } else if (command == "show") {
    printSettings();
  } else if (command == "apply") {
    session.readSettings();
    succeeded = session.apply(*changes);
  } else if (command == "build") {
    succeeded = session.build();
  } else if (command == "sign") {
    succeeded = session.sign();
  } else if (command == "rebrand") {
    succeeded = session.unpack() && session.apply(*changes) && session.build() && session.sign();
    if (succeeded) std::cout << '\n' << pendrok::platform::encodeUtf8(session.signedOutput()) << '\n';
  }
  return succeeded && !session.failed() ? kSucceeded : kFailed;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty()) return usageError("a command is needed");
  if (arguments[0] == "--help" || arguments[0] == "-h") {
    printUsage(std::cout);
    return kSucceeded;
  }
  const CommandHelp* command = findCommand(arguments[0]);
  if (!command) return usageError("unknown command: " + arguments[0]);

  bool json = false;
  std::vector<std::string> positional;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--help" || arguments[i] == "-h") {
      std::cout << "usage: pendrok-cli " << command->name << ' ' << command->arguments << "\n  "
                << command->what << '\n';
      return kSucceeded;
    }
    if (arguments[i] == "--json" && arguments[0] == "show") {
      json = true;
    } else if (arguments[i].rfind("--", 0) == 0) {
      return usageError("unknown option: " + arguments[i]);
    } else {
      positional.push_back(arguments[i]);
    }
  }
  const bool needsChanges = arguments[0] == "apply" || arguments[0] == "rebrand";
  const std::size_t wanted = needsChanges ? 2 : 1;
  if (positional.size() != wanted) {
    return usageError(std::string(command->name) + " takes " + command->arguments);
  }

  pendrok::appendProgramDirectoryToSearchPath();
  std::optional<Text> changes;
  if (needsChanges) changes = fromArgument(positional[1].c_str());
  return run(arguments[0], fromArgument(positional[0].c_str()), changes, json);
}
