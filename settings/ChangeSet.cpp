#include "settings/ChangeSet.h"

#include "settings/SettingChanges.h"

namespace pendrok {

bool ChangeSet::asks(SettingChange change) const {
  for (const SettingInfo& info : settingsTable()) {
    if (info.change == change && asked(info.setting)) return true;
  }
  return false;
}

std::vector<ProjectFile> assetFilesWrittenBy(SettingChange change) {
  switch (change) {
    case SettingChange::HotUpdateServer:
    case SettingChange::BackupIp:
      return {ProjectFile::AutoUpdateIni};
    case SettingChange::PatchAddress:
    case SettingChange::BackupAddress:
      return {ProjectFile::AutoUpdateIni, ProjectFile::MyUpdateIni};
    case SettingChange::Version:
      return {ProjectFile::VersionDat};
    case SettingChange::LoginVideo:
      return {ProjectFile::LoginVideo};
    case SettingChange::Identity:
    case SettingChange::SdkDomain:
    case SettingChange::RegistrationAddress:
    case SettingChange::Icon:
    case SettingChange::Background:
      return {};
  }
  return {};
}

bool changesOnlyAssets(const ChangeSet& set) {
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
    if (change.outcome.failed()) return false;
  }
  return true;
}

namespace {

// The asked value, or the current one.
const Text& valueOf(const ChangeSet& set, const ClientSettings& current, Setting setting) {
  const std::optional<Text>& asked = set.asked(setting);
  return asked ? *asked : current.value(setting);
}

}  // namespace

ChangeSetOutcome applyChangeSet(const ProjectLayout& project, const ClientSettings& current, const ChangeSet& set) {
  ChangeSetOutcome result;
  // A pair's half that was not asked keeps its value: it is no change of its
  // own to report, whatever the write of its pair did.
  auto record = [&](Setting setting, ChangeOutcome outcome) {
    result.changes.push_back({setting, set.asked(setting) ? std::move(outcome) : kNothingToChange});
  };
  auto value = [&](Setting setting) -> const Text& { return valueOf(set, current, setting); };
  for (std::size_t index = 0; index < kSettingChangeCount; ++index) {
    const auto change = static_cast<SettingChange>(index);
    if (!set.asks(change)) continue;
    switch (change) {
      case SettingChange::Identity: {
        const IdentityOutcome outcome = changeIdentity(project, current.value(Setting::AppName),
                                                       value(Setting::AppName), value(Setting::PackageName));
        record(Setting::AppName, outcome.name);
        record(Setting::PackageName, outcome.package);
        result.packageIdentifiers = outcome.identifiers;
        break;
      }
      case SettingChange::HotUpdateServer: {
        const HotUpdateOutcome outcome =
            changeHotUpdateServer(project, value(Setting::HotUpdateIp), value(Setting::Port));
        record(Setting::HotUpdateIp, outcome.server);
        record(Setting::Port, outcome.port);
        break;
      }
      case SettingChange::PatchAddress:
        record(Setting::PatchAddress, changePatchAddress(project, value(Setting::PatchAddress)));
        break;
      case SettingChange::BackupIp:
        record(Setting::BackupIp, changeBackupIp(project, value(Setting::BackupIp)));
        break;
      case SettingChange::BackupAddress:
        record(Setting::BackupAddress, changeBackupAddress(project, value(Setting::BackupAddress)));
        break;
      case SettingChange::Version:
        record(Setting::Version, changeVersion(project, value(Setting::Version)));
        break;
      case SettingChange::SdkDomain:
        record(Setting::SdkDomain, changeSdkDomain(project, value(Setting::SdkDomain)));
        break;
      case SettingChange::RegistrationAddress:
        record(Setting::RegistrationAddress,
               changeRegistrationAddress(project, current.value(Setting::RegistrationAddress),
                                         value(Setting::RegistrationAddress)));
        break;
      case SettingChange::Icon: {
        IconOutcome outcome = replaceIcon(project, value(Setting::Icon));
        record(Setting::Icon, outcome.outcome);
        result.removedIconXml = std::move(outcome.removedXml);
        break;
      }
      case SettingChange::Background:
        record(Setting::Background, replaceBackground(project, value(Setting::Background)));
        break;
      case SettingChange::LoginVideo:
        record(Setting::LoginVideo, replaceLoginVideo(project, value(Setting::LoginVideo)));
        break;
    }
  }
  return result;
}

}  // namespace pendrok
