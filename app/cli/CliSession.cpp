/*
 * Each step here is a button press on the in-memory form, followed by a look at the outcome the
 * form recorded. The constructor connects the form's log and message boxes to the two streams
 * before it starts the form, and the package has to be chosen before the project steps, which work
 * on its directory. Output from the observers is serialised by outputMutex_, which also guards the
 * message box count. That count is never reset, so one message box makes every later job or apply
 * report failure.
 */
#include "app/cli/CliSession.h"

#include <initializer_list>
#include <ostream>
#include <string_view>
#include <utility>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "settings/FileAccess.h"
#include "app/SettingBindings.h"
#include "settings/SettingsTable.h"
#include "workspace/Workspace.h"

namespace pendrok::cli {

namespace {

std::string utf8(const Text& text) { return platform::encodeUtf8(text); }

}  // namespace

CliSession::CliSession(std::ostream& out, std::ostream& err, FormServices services)
    : out_(out), err_(err), form_(kit_, dialog_, std::move(services)) {
  kit_.setAppendObserver([this](ui::Handle box, const Text& appended) {
    // Text appended to other boxes is not log output and must not reach standard output.
    if (box != form_.编辑框EX_信息显示) return;
    std::lock_guard lock(outputMutex_);
    // The progress line shares the terminal with the log, so it is erased before the text is
    // written over it.
    if (progress_) progress_->clearLine();
    out_ << utf8(appended) << std::flush;
  });
  kit_.setMessageBoxObserver([this](const ui::MemoryUiKit::MessageBox& box) {
    std::lock_guard lock(outputMutex_);
    if (progress_) progress_->clearLine();
    ++messageBoxes_;
    err_ << utf8(box.caption) << ": " << utf8(box.message) << std::endl;
  });
  if (TerminalProgress::standardErrorIsTerminal()) {
    progress_ = std::make_unique<TerminalProgress>(err_, outputMutex_);
    form_.setActivityIndicator(progress_.get());
  }
  // The observers are already in place at this point, so log text and message boxes from the
  // start-up itself are not lost.
  ready_ = form_.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &startError_);
}

// Members are destroyed in reverse order, so progress_ and outputMutex_ go before form_. A job
// still running then could reach them through the observers.
CliSession::~CliSession() { form_.jobs().waitUntilIdle(); }

void CliSession::choosePackage(const Text& apkPath) { pick(form_.按钮EX_apk选择, apkPath); }

bool CliSession::hasProject() const { return platform::isDirectory(form_.projectDirectory()); }

bool CliSession::unpack() { return runJob(form_.按钮EX_反编译, MainForm::JobKind::Decompile); }

void CliSession::readSettings() { form_.fillForm(); }

bool CliSession::build() { return runJob(form_.按钮EX_编译, MainForm::JobKind::Build); }

bool CliSession::sign() {
  // A recorded success is not enough: the signed package must also exist on disk.
  return runJob(form_.按钮EX_签名, MainForm::JobKind::Sign) && fileExists(signedOutput());
}

bool CliSession::apply(const std::vector<Change>& changes) {
  bool everyChangeSucceeded = true;
  // Each change the file asks for, in the changes' order: the values typed
  // into their boxes (a missing half of a pair keeps what the box shows), or
  // the file picked, then the change's button pressed.
  for (const ChangeBinding& binding : changeBindings()) {
    bool asked = false;
    bool picked = true;
    for (const SettingInfo& info : settingsTable()) {
      if (info.change != binding.change) continue;
      std::optional<Text> value = valueOf(changes, info.key);
      if (!value) continue;
      asked = true;
      if (binding.picker) {
        picked = pick(form_.*binding.picker, *value);
      } else {
        type(form_.*boxOf(info.setting), *value);
      }
    }
    if (!asked) continue;
    // The earlier result stands last in the chain, so a failed change does not keep later ones
    // from being pressed. A change without a recorded outcome counts as failed.
    everyChangeSucceeded = picked && press(form_.*binding.button) &&
                           form_.lastChangeSucceeded().value_or(false) && everyChangeSucceeded;
  }
  return everyChangeSucceeded && !failed();
}

Settings CliSession::settings() {
  const ClientSettings shown = form_.shownSettings();
  Settings settings;
  for (const SettingInfo& info : settingsTable()) settings.emplace_back(info.key, shown.value(info.setting));
  return settings;
}

Text CliSession::signedOutput() const {
  return signedOutputPath(form_.projectDirectory(), form_.apkFileName());
}

bool CliSession::failed() {
  std::lock_guard lock(outputMutex_);
  return messageBoxes_ > 0;
}

bool CliSession::runJob(ui::Handle button, MainForm::JobKind kind) {
  if (!press(button)) return false;
  form_.jobs().waitUntilIdle();
  return form_.lastJobSucceeded(kind).value_or(false) && !failed();
}

bool CliSession::press(ui::Handle button) { return kit_.click(button); }

void CliSession::type(ui::Handle box, const Text& text) { form_.setBoxText(box, text); }

bool CliSession::pick(ui::Handle picker, const Text& path) {
  // The answer is queued before the press, because the dialog is asked for it during the click.
  dialog_.queue(path);
  if (press(picker)) return true;
  dialog_.clear();  // the answer must not go to the next picker
  return false;
}

}  // namespace pendrok::cli
