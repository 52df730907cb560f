#include "app/cli/PackageShow.h"

#include <algorithm>
#include <ostream>

#include "app/cli/CommandLog.h"
#include "app/cli/ExitStatus.h"
#include "app/cli/SettingsOutput.h"
#include "platform/CodePages.h"
#include "platform/Process.h"
#include "road/PackageSettings.h"
#include "workspace/KeptJobLog.h"
#include "workspace/LogOutputSink.h"

namespace pendrok::cli {

namespace {

constexpr char kNeedsJava[] = "(needs Java)";

// A log line as one line of the terminal: its line breaks dropped.
std::string oneLine(const Text& line) {
  std::string text = platform::encodeUtf8(line);
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

}  // namespace

int showPackage(const Invocation& invocation, const JobContext& context, std::mutex& outputMutex,
                std::ostream& out, std::ostream& err) {
  // The decode's lines are kept: `show` prints settings, not a tool's output.
  KeptJobLog decodeLog;
  CommandRunner runner;
  runner.bindOutput(outputInto(decodeLog));
  const JobContext reading{runner, decodeLog, context.programDirectory, context.control};
  const bool javaFound = platform::findProgramInSearchPath(u"java").has_value();
  Text why;
  const std::optional<PackageSettings> settings = readPackageSettings(
      reading, invocation.apk, packageSettingsDirectory(invocation.apk), javaFound, why);
  std::lock_guard lock(outputMutex);
  if (!settings) {
    err << "pendrok-cli: cannot read " << platform::encodeUtf8(invocation.apk) << ": " << platform::encodeUtf8(why)
        << std::endl;
    return kExitFailed;
  }
  // A decode that failed: its lines say why.
  bool decodeFailed = false;
  for (const Setting setting : settings->inState(SettingState::Missing)) {
    decodeFailed = decodeFailed || changeInfo(settingInfo(setting).change).inPlace == InPlaceWriter::CodeConstant;
  }
  if (decodeFailed) {
    std::mutex errMutex;
    CommandLog errLog(err, errMutex, nullptr);
    decodeLog.replayInto(errLog);
  }
  Settings printed;
  for (const SettingInfo& info : settingsTable()) {
    const bool needsJava = settings->reading(info.setting).state == SettingState::NeedsJava;
    printed.emplace_back(info.key, needsJava && !invocation.json ? platform::decodeUtf8(kNeedsJava)
                                                                  : settings->values.value(info.setting));
  }
  if (!invocation.json) {
    out << oneLine(packageSettingsLine(*settings)) << '\n';
    if (const Text line = needsJavaLine(*settings); !line.empty()) out << oneLine(line) << '\n';
    out << settingsAsText(printed) << std::flush;
    return kExitSucceeded;
  }
  ReadingNotes notes;
  notes.fromPackage = true;
  for (const Setting setting : settings->inState(SettingState::NeedsJava)) {
    notes.needsJava.emplace_back(settingInfo(setting).key);
  }
  for (const Setting setting : settings->inState(SettingState::Missing)) {
    notes.missing.emplace_back(settingInfo(setting).key, settings->reading(setting).why);
  }
  out << settingsAsJson(printed, notes) << "\n" << std::flush;
  return kExitSucceeded;
}

}  // namespace pendrok::cli
