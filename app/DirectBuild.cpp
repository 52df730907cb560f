// The form's two ways of working, and 直接生成.
//
// 项目 mode: the chosen package's project directory holds an unpacked client
// (反编译 made it): the form shows the project's settings, each 改 button
// changes the project, 编译 and 签名 make it into a package, as they always
// did. 直接生成 mode: there is no unpacked client (nothing unpacked yet, or
// what 直接生成 left): the form shows what was read out of the package
// itself, a 改 button checks and notes its change, and 直接生成 makes
// dist/new_<name>.apk straight from the package with every value of the form
// that differs from the package's. 标签EX_模式 names the mode.
//
// Java runs only where code is decoded: the package's settings are read in
// the process but for the two kept in code, which a decode of only their dex
// files gives (shown as needing Java without it), and 直接生成 edits the
// package in place, decoding those dex files only when one of the two
// changes.
#include <algorithm>

#include "app/MainForm.h"
#include "app/SettingBindings.h"
#include "app/ToolsCheck.h"
#include "platform/FileTree.h"
#include "road/PackageSettings.h"
#include "road/RoadChoice.h"
#include "road/inplace/OwnChanges.h"
#include "settings/FileAccess.h"
#include "workspace/ProjectState.h"

namespace pendrok {

namespace {

constexpr TextView kNoPackageMode = u"未选择apk";
constexpr TextView kProjectMode = u"项目模式：改 写入项目";
constexpr TextView kDirectMode = u"直接生成模式：改 记录修改";

bool javaFound() { return javaOnSearchPath(); }

bool keptInCode(SettingChange change) { return changeInfo(change).inPlace == InPlaceWriter::CodeConstant; }

// The words of a change's settings as the log names them: "应用名字和应用包".
Text wordsOf(SettingChange change) {
  Text words;
  for (const SettingInfo& info : settingsTable()) {
    if (info.change != change) continue;
    if (!words.empty()) words += u"和";
    words += Text(info.word);
  }
  return words;
}

// The words of every setting a set asks, "、" between them.
Text wordsOf(const ChangeSet& set) {
  Text words;
  for (const SettingInfo& info : settingsTable()) {
    if (!set.asked(info.setting)) continue;
    if (!words.empty()) words += u"、";
    words += Text(info.word);
  }
  return words;
}

// What a box shows of a setting kept in code that could not be read for want of Java.
constexpr TextView kNeedsJavaValue = u"（需要Java才能读取）";

// The settings as the form shows them: a setting kept in code that needs
// Java to be read shows so (and counts as unchanged while it does).
// The login video, whose file is taken out only for the reading, shows as
// the package's entry ("安装包内：assets/...").
ClientSettings shownValues(const PackageSettings& read) {
  ClientSettings shown = read.values;
  for (Setting setting : read.inState(SettingState::NeedsJava)) shown.setValue(setting, Text(kNeedsJavaValue));
  Text video = shown.value(Setting::LoginVideo);
  if (!video.empty() && video.starts_with(read.scratchDirectory) && video.size() > read.scratchDirectory.size() + 1) {
    video.erase(0, read.scratchDirectory.size() + 1);
    std::replace(video.begin(), video.end(), u'\\', u'/');
    shown.setValue(Setting::LoginVideo, u"安装包内：" + video);
  }
  return shown;
}

}  // namespace

MainForm::FormMode MainForm::formMode() const {
  switch (projectState(project())) {
    case ProjectState::NotChosen:
      return FormMode::NoPackage;
    case ProjectState::Unpacked:
      return FormMode::Project;
    case ProjectState::Missing:
    case ProjectState::RebrandWork:
      break;
  }
  return FormMode::Direct;
}

void MainForm::showMode() {
  switch (formMode()) {
    case FormMode::NoPackage:
      setBoxText(标签EX_模式, Text(kNoPackageMode));
      return;
    case FormMode::Project:
      setBoxText(标签EX_模式, Text(kProjectMode));
      return;
    case FormMode::Direct:
      setBoxText(标签EX_模式, Text(kDirectMode));
      return;
  }
}

std::optional<ClientSettings> MainForm::guardedPackageSettings() const {
  std::lock_guard lock(stateMutex_);
  return packageSettings_;
}

bool MainForm::startReadingSettings() {
  if (!beginJob(JobKind::ReadSettings)) return false;
  {
    std::lock_guard lock(stateMutex_);
    packageSettings_.reset();
  }
  showMode();
  launchJob(JobKind::ReadSettings, [this, project = project(), apkPath = boxText(编辑框EX_APK路径)] {
    // An unpacked project is what the 改 buttons change: its settings are shown.
    if (projectState(project) == ProjectState::Unpacked) {
      fillForm();
      log_.append(u"\r\n已读取项目的设置：" + project.projectDirectory() + u"\r\n");
      showMode();
      return true;
    }
    // Everything but the code at once, in the process; then the two settings
    // kept in code, from a decode of only their dex files (with Java).
    // The files taken out are shown and then removed: the boxes keep what they show.
    const Text scratch = packageSettingsDirectory(apkPath);
    struct RemovesScratch {
      const Text& directory;
      ~RemovesScratch() { platform::removeDirectoryTree(directory); }
    } removesScratch{scratch};
    Text why;
    std::optional<PackageSettings> read = readPackageSettings(apkPath, scratch, why);
    if (!read) {
      log_.appendFailure(u"\r\n未能读取安装包的设置：" + apkPath + u"（" + why + u"）\r\n");
      showMode();
      return false;
    }
    showPackageSettings(shownValues(*read));
    log_.append(packageSettingsLine(*read));
    showMode();
    const JobContext context = jobContext();
    readCodeSettings(context, *read, javaOnSearchPath());
    if (context.control.cancel && context.control.cancel->cancelled()) return false;
    showPackageSettings(shownValues(*read));
    if (const Text line = needsJavaLine(*read); !line.empty()) log_.append(line);
    return true;
  });
  return true;
}

void MainForm::showPackageSettings(const ClientSettings& settings) {
  // As a project's: the pictures and the video are the files taken out of
  // the package, which count as changed once the operator chooses others.
  showSettings(settings);
  setBoxText(编辑框EX_背景视频, settings.value(Setting::LoginVideo));
  setVideoSourcePath(Text());
  std::lock_guard lock(stateMutex_);
  packageSettings_ = settings;
}

std::optional<ChangeSet> MainForm::directChanges() {
  const std::optional<ClientSettings> package = guardedPackageSettings();
  if (!package) return std::nullopt;
  ChangeSet changes;
  for (const SettingInfo& info : settingsTable()) {
    const Text value = askedValue(info.setting);
    const bool differs = info.kind == SettingKind::Video ? !value.empty() : value != package->value(info.setting);
    if (differs) changes.ask(info.setting, value);
  }
  return changes;
}

void MainForm::recordChange(SettingChange change, const ChangeSet& set) {
  const std::optional<ChangeSet> all = directChanges();
  if (!all || !all->asks(change)) {
    log_.append(u"\r\n" + wordsOf(change) + u"与安装包中的相同，没有要记录的修改\r\n");
    return;
  }
  if (keptInCode(change) && !javaFound()) {
    log_.appendFailure(u"\r\n" + wordsOf(change) + u"修改失败：它在代码中，修改需要Java（未找到 java）\r\n");
    return;
  }
  (void)set;
  log_.append(u"\r\n已记录" + wordsOf(change) + u"的修改，按“直接生成”时写入新安装包\r\n");
}

void MainForm::startDirectBuild() {
  if (!beginJob(JobKind::DirectBuild)) return;
  showMode();
  const ProjectLayout project = this->project();
  auto refuse = [&](const Text& why) {
    log_.appendFailure(u"\r\n直接生成失败" + why + u"\r\n");
    endJob(JobKind::DirectBuild, false);
  };
  switch (formMode()) {
    case FormMode::NoPackage:
      return refuse(u"，还没有安装包：请先选择apk文件");
    case FormMode::Project:
      // The road makes the project directory afresh: the unpacked client
      // and its hand edits would go.
      return refuse(u"：" + project.projectDirectory() + u" 是反编译的项目，其中的修改请用“编译”和“签名”生成");
    case FormMode::Direct:
      break;
  }
  const std::optional<ChangeSet> changes = directChanges();
  if (!changes) return refuse(u"：未能读取安装包的设置，请重新选择apk文件");
  bool asked = false;
  for (const SettingInfo& info : settingsTable()) asked = asked || changes->asked(info.setting).has_value();
  if (!asked) return refuse(u"：表单中的设置与安装包中的相同，没有要写入的修改");
  if (asksCodeSettings(*changes) && !javaFound()) {
    return refuse(u"：SDK域名和注册地址在代码中，修改它们需要Java（未找到 java）");
  }
  log_.append(u"\r\n开始直接生成（" + wordsOf(*changes) + u"）……\r\n");
  launchJob(JobKind::DirectBuild, [this, project, changes = *changes, apkPath = boxText(编辑框EX_APK路径)] {
    const JobContext context = jobContext();
    const RoadOutcome outcome = rebrandPackage(context, apkPath, project, changes,
                                               services_.signingKey(context.programDirectory));
    showMode();
    if (!outcome.succeeded()) return false;
    log_.append(u"\r\n已生成安装包：" + project.signedOutput() + u"\r\n");
    services_.shellOpen(project.distDirectory());
    return true;
  });
}

}  // namespace pendrok
