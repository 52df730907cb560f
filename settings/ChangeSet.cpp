#include "settings/ChangeSet.h"

#include <algorithm>

#include "settings/SettingChanges.h"

namespace pendrok {

// More than one setting may belong to the same change, and a single asked one is enough to call
// for it.
bool ChangeSet::asks(SettingChange change) const {
  for (const SettingInfo& info : settingsTable()) {
    if (info.change == change && asked(info.setting)) return true;
  }
  return false;
}

std::vector<ProjectFile> assetFilesWrittenBy(SettingChange change) {
  if (!writesOnlyAssets(change)) return {};
  const WrittenFiles& files = changeInfo(change).files;
  return {files.begin(), files.end()};
}

bool asksInPlaceWriter(const ChangeSet& set, InPlaceWriter writer) {
  for (const ChangeInfo& row : kChangesTable) {
    if (row.inPlace == writer && set.asks(row.change)) return true;
  }
  return false;
}

bool changesOnlyAssets(const ChangeSet& set) {
  // Keeps an empty set from counting as one that changes only assets: with nothing asked the
  // result is false.
  bool asked = false;
  for (std::size_t index = 0; index < kSettingChangeCount; ++index) {
    const auto change = static_cast<SettingChange>(index);
    if (!set.asks(change)) continue;
    if (!writesOnlyAssets(change)) return false;
    asked = true;
  }
  return asked;
}

bool ChangeSetOutcome::succeeded() const {
  for (const AppliedChange& change : changes) {
    // NothingToChange is not a failure, so a list holding only that, or an empty list, succeeds.
    if (change.outcome.failed()) return false;
  }
  return true;
}

std::vector<ProjectFile> ChangeSetOutcome::writtenAssetFiles() const {
  std::vector<ProjectFile> files;
  for (const AppliedChange& change : changes) {
    for (const ProjectFile file : change.written) {
      if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
  }
  return files;
}

const Text& ChangeRequest::value(Setting setting) const {
  const std::optional<Text>& asked = set.asked(setting);
  return asked ? *asked : current.value(setting);
}

namespace {

// One setting's outcome, naming the asset files its change wrote. A pair's
// half that was not asked keeps its value: it is no change of its own to
// report, whatever the write of its pair did.
void record(const ChangeRequest& request, ChangeSetOutcome& result, Setting setting, ChangeOutcome outcome) {
  std::vector<ProjectFile> written;
  if (outcome.changed() && writesOnlyAssets(request.change)) written = assetFilesWrittenBy(request.change);
  result.changes.push_back({setting, request.set.asked(setting) ? outcome : kNothingToChange, std::move(written)});
}

}  // namespace

void writeIdentity(const ChangeRequest& request, ChangeSetOutcome& result) {
  const IdentityOutcome outcome =
      changeIdentity(request.project, request.current.value(Setting::AppName), request.value(Setting::AppName),
                     request.value(Setting::PackageName));
  record(request, result, Setting::AppName, outcome.name);
  record(request, result, Setting::PackageName, outcome.package);
  result.packageIdentifiers = outcome.identifiers;
}

void writeHotUpdateServer(const ChangeRequest& request, ChangeSetOutcome& result) {
  const HotUpdateOutcome outcome =
      changeHotUpdateServer(request.project, request.value(Setting::HotUpdateIp), request.value(Setting::Port));
  record(request, result, Setting::HotUpdateIp, outcome.server);
  record(request, result, Setting::Port, outcome.port);
}

void writePatchAddress(const ChangeRequest& request, ChangeSetOutcome& result) {
  record(request, result, Setting::PatchAddress,
         changePatchAddress(request.project, request.value(Setting::PatchAddress)));
}

void writeBackupAddress(const ChangeRequest& request, ChangeSetOutcome& result) {
  record(request, result, Setting::BackupAddress,
         changeBackupAddress(request.project, request.value(Setting::BackupAddress)));
}

void writeVersion(const ChangeRequest& request, ChangeSetOutcome& result) {
  record(request, result, Setting::Version, changeVersion(request.project, request.value(Setting::Version)));
}

void writeSdkDomain(const ChangeRequest& request, ChangeSetOutcome& result) {
  record(request, result, Setting::SdkDomain, changeSdkDomain(request.project, request.value(Setting::SdkDomain)));
}

void writeRegistrationAddress(const ChangeRequest& request, ChangeSetOutcome& result) {
  record(request, result, Setting::RegistrationAddress,
         changeRegistrationAddress(request.project, request.current.value(Setting::RegistrationAddress),
                                   request.value(Setting::RegistrationAddress)));
}

void writeIcon(const ChangeRequest& request, ChangeSetOutcome& result) {
  IconOutcome outcome = replaceIcon(request.project, request.value(Setting::Icon));
  record(request, result, Setting::Icon, outcome.outcome);
  result.removedIconXml = std::move(outcome.removedXml);
}

void writeBackground(const ChangeRequest& request, ChangeSetOutcome& result) {
  record(request, result, Setting::Background,
         replaceBackground(request.project, request.value(Setting::Background)));
}

void writeLoginVideo(const ChangeRequest& request, ChangeSetOutcome& result) {
  record(request, result, Setting::LoginVideo,
         replaceLoginVideo(request.project, request.value(Setting::LoginVideo)));
}

void writeIniKeys(const ChangeRequest& request, ChangeSetOutcome& result) {
  std::vector<IniKeyValue> keys;
  for (const SettingInfo& info : kSettingsTable) {
    if (info.change == request.change && !info.ini.empty()) {
      keys.push_back({info.ini.file, info.ini.key, request.value(info.setting)});
    }
  }
  const std::vector<ChangeOutcome> outcomes = changeIniKeys(request.project, keys);
  std::size_t next = 0;
  for (const SettingInfo& info : kSettingsTable) {
    if (info.change == request.change && !info.ini.empty()) record(request, result, info.setting, outcomes[next++]);
  }
}

ChangeSetOutcome applyChangeSet(const ProjectLayout& project, const ClientSettings& current, const ChangeSet& set) {
  ChangeSetOutcome result;
  for (const ChangeInfo& row : kChangesTable) {
    if (set.asks(row.change)) row.onTree({project, current, set, row.change}, result);
  }
  return result;
}

}  // namespace pendrok
