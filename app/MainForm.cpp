#include "app/MainForm.h"

#include "app/SettingBindings.h"
#include "app/ToolsCheck.h"
#include "platform/Environment.h"
#include "platform/Shell.h"
#include "workspace/LogOutputSink.h"
#include "workspace/Workspace.h"
#include "workspace/tools/KeystorePassword.h"

namespace pendrok {

FormServices FormServices::system() {
  FormServices services{
      [] { return pendrok::programDirectory(); },
      [](const Text& directory) { platform::shellOpen(directory); },
      keystorePasswordSetting(OperatorEnvironment::from(platform::environmentVariable)),
  };
  services.keyPassword = keyPasswordSetting(OperatorEnvironment::from(platform::environmentVariable));
  return services;
}

SigningKey FormServices::signingKey(const Text& programDirectory) const {
  // The apksigner check as the environment says when the signing starts.
  return chooseSigningKey(programDirectory, keystorePassword, keyPassword, keystoreFile, keyAlias,
                          verifyWithApksignerSetting(OperatorEnvironment::from(platform::environmentVariable)));
}

// The member of each control, in design order; the name is the member's own.
#define PENDROK_UTF16(literal) u##literal
#define PENDROK_CONTROL(member) ControlMember{PENDROK_UTF16(#member), &MainForm::member},
const std::array<MainForm::ControlMember, MainForm::kControlCount> MainForm::kControls = {
    PENDROK_MAIN_FORM_CONTROLS(PENDROK_CONTROL)
};
#undef PENDROK_CONTROL
#undef PENDROK_UTF16

// The buttons that are not a setting's change; those are in changeBindings().
const std::array<MainForm::EventMapEntry, 12> MainForm::kEventMap = {{
    {&MainForm::按钮EX_背景视频选择, &MainForm::pickVideo},
    {&MainForm::按钮EX_背景选择, &MainForm::pickBackground},
    {&MainForm::按钮EX_图标选择, &MainForm::pickIcon},
    {&MainForm::按钮EX_签名, &MainForm::startSigning},
    {&MainForm::按钮EX_直接生成, &MainForm::startDirectBuild},
    {&MainForm::按钮EX_编译, &MainForm::startBuild},
    {&MainForm::按钮EX_反编译, &MainForm::startDecompile},
    {&MainForm::按钮EX_apk选择, &MainForm::pickApk},
    {&MainForm::按钮EX_批量变体文件, &MainForm::pickBatchChangeFiles},
    {&MainForm::按钮EX_批量变体目录, &MainForm::pickBatchChangeFolder},
    {&MainForm::按钮EX_批量输出选择, &MainForm::pickBatchOutput},
    {&MainForm::按钮EX_批量开始, &MainForm::startBatch},
}};

// log_ gets a reference to the log box's member, which is still 0 here; since the handle is read
// at each append, the log finds its box once bindControl has filled the member.
MainForm::MainForm(ui::UiKit& kit, ui::FileDialog& dialog, FormServices services)
    : kit_(kit), dialog_(dialog), services_(std::move(services)), log_(kit_, 编辑框EX_信息显示) {
  // Done in the body because runner_ is declared, and so constructed, before log_; the sink needs
  // a finished log.
  runner_.bindOutput(outputInto(log_));
}

// A job still running uses the form; it is cancelled (its tools end) and
// waited for rather than left with a destroyed form. (The window front end
// ends the process instead when a job outlives its cancel, see main.)
MainForm::~MainForm() {
  // The cancel comes before the wait, otherwise closing would last as long as the job's remaining
  // work.
  onCancelRequested();
  jobs_.waitUntilIdle();
}

bool MainForm::run(const ui::Bin& design, std::string* error) {
  if (!designFitsForm(design, error)) return false;
  kit_.CallInternalFunction_Ex(this);
  // Both fields are reset so that a repeated run binds from the first member again.
  nextControl_ = 0;
  bindingFailed_ = false;
  bool built = kit_.LoadControlEx(
      design, [this](ui::Handle handle, const ui::ControlDesign& control) { bindControl(handle, control); });
  if (!built) {
    if (error) *error = "the UI kit could not build the window";
    return false;
  }
  // The count is tested as well as the flag: if the kit reported only 62 of the 63 controls, each
  // in its right place, bindingFailed_ would still be false.
  if (bindingFailed_ || nextControl_ != kControlCount) {
    if (error) *error = "the UI kit reported the controls in another order than the design";
    return false;
  }
  return true;
}

bool MainForm::designFitsForm(const ui::Bin& design, std::string* error) const {
  std::string reason;
  std::optional<ui::WindowDesign> window = ui::parseDesignData(design.bytes, &reason);
  if (!window) {
    if (error) *error = "the window design cannot be read: " + reason;
    return false;
  }
  // Equal sizes are required before the names are compared, as the loop below indexes both lists
  // with the same i.
  if (window->controls.size() != kControlCount) {
    if (error) {
      *error = "the window design lists " + std::to_string(window->controls.size()) +
               " controls; the form has " + std::to_string(kControlCount);
    }
    return false;
  }
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (window->controls[i].name != kControls[i].name) {
      // Counted from one for the reader: a mismatch at index 0 is reported as control 1.
      if (error) *error = "control " + std::to_string(i + 1) + " of the window design is not the form's";
      return false;
    }
  }
  return true;
}

void MainForm::bindControl(ui::Handle handle, const ui::ControlDesign& design) {
  // A failure sticks: after one wrong name no later handle is stored, so none ends up in another
  // control's member. The bound is tested before the name, which keeps a 64th control from reading
  // past kControls.
  if (bindingFailed_ || nextControl_ >= kControlCount || design.name != kControls[nextControl_].name) {
    bindingFailed_ = true;
    return;
  }
  this->*kControls[nextControl_].member = handle;
  // Advanced before the test at the end of this method, so nextControl_ equals kControlCount
  // exactly once, right after the last control, when the log box already has its handle.
  ++nextControl_;
  // The batch runs as many variants at once as there are processors, unless
  // the operator says otherwise.
  if (handle == 编辑框EX_批量同时) setBoxText(handle, decimalText(defaultBatchJobs()));
  // Every control is bound and the window is not yet shown: the operator
  // learns of a missing tool before starting any work.
  if (nextControl_ == kControlCount && services_.checkToolsAtStart) reportMissingTools();
}

void MainForm::reportMissingTools() {
  // Uses append, not appendFailure, so a missing tool is told to the operator but does not raise
  // the log's failure count.
  for (const Text& message : missingToolMessages(services_.programDirectory())) log_.append(message);
}

std::optional<SettingChange> MainForm::changeFor(ui::Handle sender) const {
  // Members not yet bound hold 0, so without this test a sender of 0 would match the first unbound
  // button.
  if (sender == 0) return std::nullopt;
  for (const ChangeBinding& binding : changeBindings()) {
    if (this->*binding.button == sender) return binding.change;
  }
  return std::nullopt;
}

MainForm::Operation MainForm::operationFor(ui::Handle sender) const {
  if (sender == 0) return nullptr;
  for (const EventMapEntry& entry : kEventMap) {
    if (this->*entry.sender == sender) return entry.operation;
  }
  return nullptr;
}

void MainForm::onButtonClicked(ui::Handle sender) {
  // A sender found in neither table falls through both branches and does nothing.
  if (const std::optional<SettingChange> change = changeFor(sender)) {
    runChange(*change);
  } else if (Operation operation = operationFor(sender)) {
    (this->*operation)();
  }
}

// The result is 0 both for an unknown name and for a known control that is not bound yet.
ui::Handle MainForm::controlByName(TextView name) const {
  for (const ControlMember& entry : kControls) {
    if (entry.name == name) return this->*entry.member;
  }
  return 0;
}

// ---- state, shared with the job threads -------------------------------------

Text MainForm::guarded(const Text& field) const {
  // The field comes in by reference so that it is read only under the lock; passed by value, it
  // would be copied before the lock is taken. The returned copy is complete before the lock is
  // released. The mutex is not recursive, so code that already holds it must not call these
  // accessors.
  std::lock_guard lock(stateMutex_);
  return field;
}

void MainForm::setGuarded(Text& field, Text value) {
  std::lock_guard lock(stateMutex_);
  field = std::move(value);
}

// The whole layout is copied under one lock, and a job that captured its copy keeps working on
// that project whatever is chosen later.
ProjectLayout MainForm::project() const {
  std::lock_guard lock(stateMutex_);
  return project_;
}

JobContext MainForm::jobContext() {
  std::shared_ptr<platform::CancelSource> cancel;
  {
    std::lock_guard lock(stateMutex_);
    cancel = jobCancel_;
  }
  // The tools' limits and Java options as the environment says when the job starts.
  return {runner_, log_, services_.programDirectory(),
          RunControl::fromSettings(OperatorEnvironment::from(platform::environmentVariable), std::move(cancel))};
}
Text MainForm::currentAppName() const { return guarded(currentAppName_); }
void MainForm::setCurrentAppName(Text value) { setGuarded(currentAppName_, std::move(value)); }
Text MainForm::currentRegistrationAddress() const { return guarded(currentRegistrationAddress_); }
void MainForm::setCurrentRegistrationAddress(Text value) {
  setGuarded(currentRegistrationAddress_, std::move(value));
}
Text MainForm::iconSourcePath() const { return guarded(iconSourcePath_); }
void MainForm::setIconSourcePath(Text value) { setGuarded(iconSourcePath_, std::move(value)); }
Text MainForm::backgroundSourcePath() const { return guarded(backgroundSourcePath_); }
void MainForm::setBackgroundSourcePath(Text value) { setGuarded(backgroundSourcePath_, std::move(value)); }
Text MainForm::videoSourcePath() const { return guarded(videoSourcePath_); }
void MainForm::setVideoSourcePath(Text value) { setGuarded(videoSourcePath_, std::move(value)); }

}  // namespace pendrok
