// The form's change buttons: each reads its boxes (or its picked file), runs
// its change on the project and turns the outcome into the log's lines.
#include "app/ChangeReport.h"
#include "app/MainForm.h"
#include "app/SettingBindings.h"
#include "settings/FileAccess.h"
#include "settings/SettingChanges.h"

namespace pendrok {

void MainForm::recordChange(bool succeeded) {
  std::lock_guard lock(stateMutex_);
  lastChange_ = succeeded;
}

std::optional<bool> MainForm::lastChangeSucceeded() const {
  std::lock_guard lock(stateMutex_);
  return lastChange_;
}

void MainForm::finishChange(std::initializer_list<std::pair<Setting, ChangeOutcome>> outcomes) {
  bool succeeded = true;
  for (const auto& [setting, outcome] : outcomes) {
    reportChange(log_, setting, outcome);
    succeeded = succeeded && !outcome.failed();
  }
  recordChange(succeeded);
}

void MainForm::finishCopy(Setting setting, ChangeOutcome outcome) {
  reportChange(log_, setting, outcome);
  recordChange(outcome.changed());
}

bool MainForm::beginChange() {
  if (projectWorkAllowed()) return true;
  recordChange(false);
  return false;
}

void MainForm::changeAppNameAndPackage() {
  if (!beginChange()) return;
  const Text newName = boxText(编辑框EX_app名称);
  const IdentityOutcome outcome = changeIdentity(project(), currentAppName(), newName, boxText(编辑框EX_包名));
  if (outcome.name.changed()) setCurrentAppName(newName);
  finishChange({{Setting::AppName, outcome.name}, {Setting::PackageName, outcome.package}});
}

void MainForm::changeHotUpdateServer() {
  if (!beginChange()) return;
  const HotUpdateOutcome outcome = pendrok::changeHotUpdateServer(project(), boxText(编辑框EX_热更ip), boxText(编辑框EX_端口));
  finishChange({{Setting::HotUpdateIp, outcome.server}, {Setting::Port, outcome.port}});
}

void MainForm::changePatchAddress() {
  if (!beginChange()) return;
  finishChange({{Setting::PatchAddress, pendrok::changePatchAddress(project(), boxText(编辑框EX_补丁地址))}});
}

void MainForm::changeBackupIp() {
  if (!beginChange()) return;
  finishChange({{Setting::BackupIp, pendrok::changeBackupIp(project(), boxText(编辑框EX_备用IP))}});
}

void MainForm::changeBackupAddress() {
  if (!beginChange()) return;
  finishChange({{Setting::BackupAddress, pendrok::changeBackupAddress(project(), boxText(编辑框EX_备用地址))}});
}

void MainForm::changeVersion() {
  if (!beginChange()) return;
  // An empty box is ignored: no line.
  finishChange({{Setting::Version, pendrok::changeVersion(project(), boxText(编辑框EX_版本号))}});
}

void MainForm::changeSdkDomain() {
  if (!beginChange()) return;
  const ChangeOutcome outcome = pendrok::changeSdkDomain(project(), boxText(编辑框EX_SDK域名));
  // A class that cannot be read, or is too short to be the one this change
  // knows, is told in a message box rather than the log.
  if (outcome.status == ChangeStatus::MissingFile || outcome.status == ChangeStatus::AnchorNotFound) {
    kit_.MsgBox_Ex(u"错误", u"读取文件出错", u"确认");
    recordChange(false);
    return;
  }
  finishChange({{Setting::SdkDomain, outcome}});
}

void MainForm::changeRegistrationAddress() {
  if (!beginChange()) return;
  const Text newAddress = boxText(编辑框EX_注册地址);
  const ChangeOutcome outcome =
      pendrok::changeRegistrationAddress(project(), currentRegistrationAddress(), newAddress);
  if (outcome.changed()) setCurrentRegistrationAddress(newAddress);
  finishChange({{Setting::RegistrationAddress, outcome}});
}

void MainForm::changeIcon() {
  if (!beginChange()) return;
  const IconOutcome outcome = replaceIcon(project(), iconSourcePath());
  finishCopy(Setting::Icon, outcome.outcome);
  reportRemovedIconXml(log_, outcome.removedXml);
}

void MainForm::changeBackground() {
  if (!beginChange()) return;
  finishCopy(Setting::Background, replaceBackground(project(), backgroundSourcePath()));
}

void MainForm::changeLoginVideo() {
  if (!beginChange()) return;
  finishCopy(Setting::LoginVideo, replaceLoginVideo(project(), videoSourcePath()));
}

// ---- the settings -----------------------------------------------------------

void MainForm::fillForm() { showSettings(readClientSettings(project())); }

void MainForm::showSettings(const ClientSettings& settings) {
  for (const SettingBinding& binding : settingBindings()) {
    const Text& value = settings.value(binding.setting);
    switch (settingInfo(binding.setting).kind) {
      case SettingKind::Text:
        setBoxText(this->*binding.box, value);
        break;
      case SettingKind::Picture:
        kit_.SetAttribute_PictureBoxEx(this->*binding.box, readFileBytes(value));
        break;
      case SettingKind::Video:
        // Only a project that has a video changes the box.
        if (!value.empty()) setBoxText(this->*binding.box, value);
        break;
    }
  }
  // What the name and registration changes replace, and the files the
  // picture changes copy until the operator picks others.
  setCurrentAppName(settings.value(Setting::AppName));
  setCurrentRegistrationAddress(settings.value(Setting::RegistrationAddress));
  setIconSourcePath(settings.value(Setting::Icon));
  setBackgroundSourcePath(settings.value(Setting::Background));
}

ClientSettings MainForm::shownSettings() {
  ClientSettings settings;
  for (const SettingBinding& binding : settingBindings()) {
    if (settingInfo(binding.setting).kind != SettingKind::Picture) {
      settings.setValue(binding.setting, boxText(this->*binding.box));
    }
  }
  settings.setValue(Setting::Icon, iconSourcePath());
  settings.setValue(Setting::Background, backgroundSourcePath());
  return settings;
}

}  // namespace pendrok
