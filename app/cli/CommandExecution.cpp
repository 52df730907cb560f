// Every command but batch runs the core's road on one project, as the
// window's buttons do: the same steps, the same log lines. Success is the
// steps' outcomes, nothing else.
#include "app/cli/CommandExecution.h"

#include <memory>
#include <mutex>
#include <ostream>

#include "app/cli/Batch.h"
#include "app/cli/CheckCommand.h"
#include "road/batch/ChangeFile.h"
#include "app/cli/CommandLog.h"
#include "app/cli/ExitStatus.h"
#include "app/cli/KeyOptions.h"
#include "app/cli/MergedSet.h"
#include "app/cli/PackageShow.h"
#include "app/cli/SettingsOutput.h"
#include "app/cli/TerminalProgress.h"
#include "platform/CancelSource.h"
#include "platform/CodePages.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "road/RoadChoice.h"
#include "road/split/MergedSetRoad.h"
#include "road/split/SplitSetRoad.h"
#include "settings/ClientSettings.h"
#include "settings/SettingsTable.h"
#include "workspace/LogOutputSink.h"
#include "workspace/ProjectState.h"
#include "workspace/Workspace.h"
#include "package/SplitSet.h"

namespace pendrok::cli {

namespace {

std::string utf8(const Text& text) { return platform::encodeUtf8(text); }

// These commands create the project directory themselves, so run() does not demand that it exists
// beforehand.
bool unpacksFirst(Command command) { return command == Command::Unpack || command == Command::Rebrand; }

// The commands that read or write the unpacked client itself.
bool worksOnUnpackedClient(Command command) {
  return command == Command::Show || command == Command::Apply || command == Command::Build;
}

// What the command's progress line calls its work.
Text workName(Command command) {
  // Empty text means that the command shows no progress line. Batch and Check never get here, as
  // execute() hands them to their own functions.
  switch (command) {
    case Command::Unpack:
      return roadStepTitle(RoadStep::Unpack);
    case Command::Build:
      return roadStepTitle(RoadStep::Build);
    case Command::Sign:
      return roadStepTitle(RoadStep::Sign);
    case Command::Rebrand:
      return Text(kRebrandTitle);
    case Command::Apply:
    case Command::Show:
    case Command::Batch:
    case Command::Check:
      break;
  }
  return {};
}

// The settings as printed: a picture the project does not hold (the reader
// gives the path where the client keeps it) is printed as none, as a missing
// video is.
Settings printable(const ClientSettings& settings) {
  Settings printed;
  for (const SettingInfo& info : settingsTable()) {
    const Text& value = settings.value(info.setting);
    const bool missingPicture = info.kind == SettingKind::Picture && !platform::isFile(value);
    printed.emplace_back(info.key, missingPicture ? Text() : value);
  }
  return printed;
}

// One command on one project: its log, its runner, its progress line.
class ProjectCommand {
 public:
  // The project is the package's (ProjectLayout::forPackage), or the set's.
  ProjectCommand(const Invocation& invocation, std::ostream& out, std::ostream& err)
      : invocation_(invocation),
        out_(out),
        err_(err),
        project_(splitSetKindOf(invocation.apk)
                     ? splitSetProject(invocation.apk, invocation.merge ? SetOutput::Merged : SetOutput::Set)
                     : ProjectLayout::forPackage(invocation.apk)),
        progress_(TerminalProgress::standardErrorIsTerminal() ? std::make_unique<TerminalProgress>(err, outputMutex_)
                                                              : nullptr),
        log_(out, outputMutex_, progress_.get()),
        context_{runner_, log_, programDirectory(),
                 RunControl::fromSettings(OperatorEnvironment::from(platform::environmentVariable))} {
    runner_.bindOutput(outputInto(log_));
  }

  bool run(const ChangeSet& changes) {
    const Command command = invocation_.command->command;
    const ProjectState state = projectState(project_);
    // A package never unpacked (or a split set) shows what the package itself holds.
    if (command == Command::Show &&
        (splitSetKindOf(invocation_.apk) || state == ProjectState::Missing || state == ProjectState::RebrandWork)) {
      return showPackage(invocation_, context_, outputMutex_, out_, err_) == kExitSucceeded;
    }
    if (!unpacksFirst(command) && state != ProjectState::Unpacked && state != ProjectState::RebrandWork) {
      err_ << "pendrok-cli: no unpacked project at " << utf8(project_.projectDirectory())
           << " (run unpack first)" << std::endl;
      return false;
    }
    // What a rebrand left holds only the files it edited and dist/: its
    // settings are not there to show, change or build. Its package may be signed.
    if (state == ProjectState::RebrandWork && worksOnUnpackedClient(command)) {
      err_ << "pendrok-cli: " << utf8(project_.projectDirectory())
           << " holds what a rebrand left (the files it edited and dist/), not an unpacked project"
              " (run unpack first)"
           << std::endl;
      return false;
    }
    const Text work = workName(command);
    if (progress_ && !work.empty()) progress_->activityStarted(work);
    const bool succeeded = runSteps(command, changes);
    if (progress_ && !work.empty()) progress_->activityEnded(succeeded);
    // A step ended by Ctrl-C says so, as the window's job does.
    if (!succeeded && platform::processCancel().cancelled()) {
      const Text cancelled = failedStep_ ? roadStepTitle(*failedStep_) : work;
      if (!cancelled.empty()) log_.appendFailure(cancelledLine(cancelled));
    }
    return succeeded;
  }

 private:
  bool runSteps(Command command, const ChangeSet& changes) {
    switch (command) {
      case Command::Unpack:
        if (!unpackStep(context_, invocation_.apk, project_).succeeded) return false;
        print(readClientSettings(project_));
        return true;
      case Command::Show:
        print(readClientSettings(project_));
        return true;
      case Command::Apply:
        return applyStep(log_, project_, readClientSettings(project_), changes).succeeded();
      case Command::Build:
        return buildStep(context_, project_).succeeded;
      case Command::Sign:
        return judgedSigning(signStep(context_, project_, key()));
      case Command::Rebrand: {
        RoadOutcome outcome;
        if (invocation_.merge) {
          const MergedRebrand merged = rebrandMergedSet(context_, invocation_.apk, project_, changes, key());
          if (merged.refused) {
            std::lock_guard lock(outputMutex_);
            if (progress_) progress_->clearLine();
            refusedSet(err_, *merged.refused);
            return false;
          }
          outcome = merged.outcome;
        } else {
          outcome = rebrandPackage(context_, invocation_.apk, project_, changes, key());
        }
        failedStep_ = outcome.failedStep;
        if (outcome.signing && !judgedSigning(*outcome.signing)) return false;
        if (!outcome.succeeded()) return false;
        std::lock_guard lock(outputMutex_);
        out_ << '\n' << utf8(project_.signedOutput()) << '\n' << std::flush;
        return true;
      }
      case Command::Batch:  // runBatch
      case Command::Check:  // runCheck
        break;
    }
    return false;
  }

  SigningKey key() const { return signingKeyFor(invocation_, context_.programDirectory); }

  // The signing's outcome; the window's message box for a missing build
  // goes to standard error as "<caption>: <message>".
  bool judgedSigning(SignStepResult result) {
    if (result == SignStepResult::MissingBuildOutput) {
      std::lock_guard lock(outputMutex_);
      if (progress_) progress_->clearLine();
      err_ << "错误: apk不存在，无法签名" << std::endl;
    }
    return result == SignStepResult::Signed && platform::pathExists(project_.signedOutput());
  }

  void print(const ClientSettings& settings) {
    // The rows are prepared before the lock is taken, so other writers wait only for the
    // formatting and the output.
    const Settings printed = printable(settings);
    std::lock_guard lock(outputMutex_);
    out_ << (invocation_.json ? settingsAsJson(printed) + "\n" : settingsAsText(printed)) << std::flush;
  }

  // Held by reference, so the invocation must outlive this object; execute() keeps both within one
  // call.
  const Invocation& invocation_;
  std::ostream& out_;
  std::ostream& err_;
  const ProjectLayout project_;
  std::mutex outputMutex_;  // every write to the terminal
  std::unique_ptr<TerminalProgress> progress_;
  CommandLog log_;
  CommandRunner runner_;
  const JobContext context_;
  std::optional<RoadStep> failedStep_;  // the re-brand's
};

}  // namespace

// Expects invocation.command to be set, as parseArguments does for a Run outcome. Batch and Check
// leave before the checks below, so the change file and keystore tests here do not cover them.
int execute(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  if (invocation.command->command == Command::Batch) return runBatch(invocation, out, err);
  if (invocation.command->command == Command::Check) return runCheck(invocation, out, err);
  // The change file first: a wrong one stops the command before it touches anything.
  ChangeSet changes;
  if (invocation.changeFile) {
    std::string error;
    std::optional<std::vector<Change>> read = readChangeFile(*invocation.changeFile, &error);
    if (!read) {
      err << "pendrok-cli: " << error << std::endl;
      return kExitFailed;
    }
    changes = asChangeSet(*read);
  }
  // Tested before the ProjectCommand exists, so a mistyped keystore is reported at once and not
  // after a long unpack and build.
  if (const std::optional<std::string> missing = missingKeystore(invocation)) {
    err << "pendrok-cli: " << *missing << std::endl;
    return kExitFailed;
  }
  ProjectCommand command(invocation, out, err);
  return command.run(changes) ? kExitSucceeded : kExitFailed;
}

}  // namespace pendrok::cli
