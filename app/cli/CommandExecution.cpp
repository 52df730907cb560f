#include "app/cli/CommandExecution.h"

#include <ostream>

#include "app/cli/Batch.h"
#include "app/cli/CliServices.h"
#include "app/cli/CliSession.h"
#include "app/cli/ExitStatus.h"
#include "platform/CodePages.h"

namespace pendrok::cli {

namespace {

std::string utf8(const Text& text) { return platform::encodeUtf8(text); }

bool unpacksFirst(Command command) { return command == Command::Unpack || command == Command::Rebrand; }

bool runSteps(const Invocation& invocation, const std::vector<Change>& changes, CliSession& session,
              std::ostream& out) {
  auto print = [&](const Settings& settings) {
    out << (invocation.json ? settingsAsJson(settings) + "\n" : settingsAsText(settings)) << std::flush;
  };
  switch (invocation.command->command) {
    case Command::Unpack:
      if (!session.unpack()) return false;
      print(session.settings());
      return true;
    case Command::Show:
      session.readSettings();
      print(session.settings());
      return true;
    case Command::Apply:
      session.readSettings();
      return session.apply(changes);
    case Command::Build:
      return session.build();
    case Command::Sign:
      return session.sign();
    case Command::Batch:  // runs without the form
      return false;
    case Command::Rebrand:
      if (!(session.unpack() && session.apply(changes) && session.build() && session.sign())) return false;
      out << '\n' << utf8(session.signedOutput()) << '\n' << std::flush;
      return true;
  }
  return false;
}

}  // namespace

int execute(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  if (invocation.command->command == Command::Batch) return runBatch(invocation, out, err);
  // The change file first: a wrong one stops the command before it touches anything.
  std::vector<Change> changes;
  if (invocation.changeFile) {
    std::string error;
    std::optional<std::vector<Change>> read = readChangeFile(*invocation.changeFile, &error);
    if (!read) {
      err << "pendrok-cli: " << error << std::endl;
      return kExitFailed;
    }
    changes = std::move(*read);
  }

  if (const std::optional<std::string> missing = missingKeystore(invocation)) {
    err << "pendrok-cli: " << *missing << std::endl;
    return kExitFailed;
  }
  CliSession session(out, err, servicesFor(invocation));
  if (!session.ready()) {
    err << "pendrok-cli: the form cannot be built: " << session.startError() << std::endl;
    return kExitFailed;
  }
  session.choosePackage(invocation.apk);
  if (!unpacksFirst(invocation.command->command) && !session.hasProject()) {
    err << "pendrok-cli: no unpacked project at " << utf8(session.projectDirectory())
        << " (run unpack first)" << std::endl;
    return kExitFailed;
  }
  const bool succeeded = runSteps(invocation, changes, session, out);
  return succeeded && !session.failed() ? kExitSucceeded : kExitFailed;
}

}  // namespace pendrok::cli
