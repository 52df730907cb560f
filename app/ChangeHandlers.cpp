// The form's change buttons: each reads its boxes (or its picked file), runs
// its change on the project through the core's change set and turns the
// outcome into the log's lines.
#include "road/ProjectRoad.h"
#include "app/MainForm.h"
#include "app/SettingBindings.h"
#include "settings/FileAccess.h"
#include "settings/ChangeSet.h"
#include "settings/PortNumber.h"

namespace pendrok {

Text MainForm::askedValue(Setting setting) {
  switch (settingInfo(setting).kind) {
    case SettingKind::Text:
      return boxText(this->*boxOf(setting));
    case SettingKind::Picture:
      return setting == Setting::Icon ? iconSourcePath() : backgroundSourcePath();
    case SettingKind::Video:
      return videoSourcePath();
  }
  return {};
}

std::optional<ChangeSet> MainForm::askedChange(SettingChange change) {
  // What the change's boxes hold (or its picked file), over what the
  // name and registration changes replace.
  ChangeSet set;
  for (const SettingInfo& info : settingsTable()) {
    if (info.change == change) set.ask(info.setting, askedValue(info.setting));
  }
  // An empty name would leave the launcher showing none and cut the old name
  // from every other text: the change is refused before it touches anything.
  if (const std::optional<Text>& name = set.asked(Setting::AppName); name && name->empty() && !currentAppName().empty()) {
    log_.appendFailure(u"\r\n应用名字修改失败：名字不能为空，应用名字和应用包都未修改\r\n");
    return std::nullopt;
  }
  // A port the client could not connect to is refused the same way.
  if (const std::optional<Text>& port = set.asked(Setting::Port); port && !isValidPort(*port)) {
    log_.appendFailure(u"\r\n热更端口修改失败：端口须是 1 到 65535 之间的数字（" + *port +
                       u"），热更ip和热更端口都未修改\r\n");
    return std::nullopt;
  }
  return set;
}

void MainForm::runChange(SettingChange change) {
  if (!projectWorkAllowed()) return;
  // Without an unpacked client the change is noted for 直接生成, once the
  // package's own settings are known to compare with.
  showMode();
  if (formMode() == FormMode::Direct && guardedPackageSettings()) {
    if (const std::optional<ChangeSet> set = askedChange(change)) recordChange(change, *set);
    return;
  }
  // A change needs the unpacked client: it would write into no project, or
  // into one that the next unpack replaces.
  if (!projectAtHand(roadStepTitle(RoadStep::Changes), true)) return;
  const std::optional<ChangeSet> asked = askedChange(change);
  if (!asked) return;
  const ChangeSet& set = *asked;
  ClientSettings current;
  current.setValue(Setting::AppName, currentAppName());
  current.setValue(Setting::RegistrationAddress, currentRegistrationAddress());
  const ChangeSetOutcome outcome = applyStep(log_, project(), current, set);

  for (const AppliedChange& applied : outcome.changes) {
    // A class that cannot be read, or is too short to be the one the SDK
    // domain change knows, is told in a message box as well.
    const ChangeStatus status = applied.outcome.status;
    if (applied.setting == Setting::SdkDomain &&
        (status == ChangeStatus::MissingFile || status == ChangeStatus::AnchorNotFound)) {
      kit_.MsgBox_Ex(u"错误", u"读取文件出错", u"确认");
    }
    // The next name or registration change replaces the text this one wrote.
    if (!applied.outcome.changed()) continue;
    if (applied.setting == Setting::AppName) setCurrentAppName(*set.asked(Setting::AppName));
    if (applied.setting == Setting::RegistrationAddress) {
      setCurrentRegistrationAddress(*set.asked(Setting::RegistrationAddress));
    }
  }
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

}  // namespace pendrok
