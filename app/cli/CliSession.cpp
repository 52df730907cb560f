#include "app/cli/CliSession.h"

#include <initializer_list>
#include <ostream>
#include <string_view>
#include <utility>

#include "platform/CodePages.h"
#include "platform/Files.h"
#include "settings/FileAccess.h"
#include "settings/SettingsReader.h"
#include "workspace/Workspace.h"

namespace pendrok::cli {

namespace {

std::string utf8(const Text& text) { return platform::encodeUtf8(text); }

}  // namespace

CliSession::CliSession(std::ostream& out, std::ostream& err, FormServices services)
    : out_(out), err_(err), form_(kit_, dialog_, std::move(services)) {
  kit_.setAppendObserver([this](ui::Handle box, const Text& appended) {
    if (box != form_.编辑框EX_信息显示) return;
    std::lock_guard lock(outputMutex_);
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
  ready_ = form_.run(ui::UiKit::CreateBinEx(ui::embeddedDesignData()), &startError_);
}

CliSession::~CliSession() { form_.jobs().waitUntilIdle(); }

void CliSession::choosePackage(const Text& apkPath) { pick(form_.按钮EX_apk选择, apkPath); }

bool CliSession::hasProject() const { return platform::isDirectory(form_.projectDirectory()); }

bool CliSession::unpack() { return runJob(form_.按钮EX_反编译, MainForm::JobKind::Decompile); }

void CliSession::readSettings() { SettingsReader::fillForm(form_); }

bool CliSession::build() { return runJob(form_.按钮EX_编译, MainForm::JobKind::Build); }

bool CliSession::sign() {
  return runJob(form_.按钮EX_签名, MainForm::JobKind::Sign) && fileExists(signedOutput());
}

bool CliSession::apply(const std::vector<Change>& changes) {
  const int failuresBefore = form_.log().failures();
  bool everyPressTaken = true;
  // Types the values the file gives into their boxes and presses the button;
  // nothing when the file names none of the boxes.
  auto change = [&](std::initializer_list<std::pair<std::string_view, ui::Handle>> boxes,
                    ui::Handle button) {
    bool any = false;
    for (const auto& [key, box] : boxes) {
      if (std::optional<Text> value = valueOf(changes, key)) {
        type(box, *value);
        any = true;
      }
    }
    if (any) everyPressTaken = press(button) && everyPressTaken;
  };
  auto replace = [&](std::string_view key, ui::Handle picker, ui::Handle button) {
    if (std::optional<Text> source = valueOf(changes, key)) {
      everyPressTaken = pick(picker, *source) && press(button) && everyPressTaken;
    }
  };

  change({{"appName", form_.编辑框EX_app名称}, {"packageName", form_.编辑框EX_包名}},
         form_.按钮EX_名称包名修改);
  change({{"hotUpdateIp", form_.编辑框EX_热更ip}, {"port", form_.编辑框EX_端口}}, form_.按钮EX_热更修改);
  change({{"patchAddress", form_.编辑框EX_补丁地址}}, form_.按钮EX_补丁地址修改);
  change({{"backupIp", form_.编辑框EX_备用IP}}, form_.按钮EX_备用IP);
  change({{"backupAddress", form_.编辑框EX_备用地址}}, form_.按钮EX_备用地址);
  change({{"version", form_.编辑框EX_版本号}}, form_.按钮EX_版本号);
  change({{"sdkDomain", form_.编辑框EX_SDK域名}}, form_.按钮EX_SDK域名修改);
  change({{"registrationAddress", form_.编辑框EX_注册地址}}, form_.按钮EX_注册地址修改);
  replace("icon", form_.按钮EX_图标选择, form_.按钮EX_图标修改);
  replace("background", form_.按钮EX_背景选择, form_.按钮EX_背景修改);
  replace("loginVideo", form_.按钮EX_背景视频选择, form_.按钮EX_背景视频修改);
  return everyPressTaken && form_.log().failures() == failuresBefore && !failed();
}

Settings CliSession::settings() {
  return {
      {"appName", form_.boxText(form_.编辑框EX_app名称)},
      {"version", form_.boxText(form_.编辑框EX_版本号)},
      {"packageName", form_.boxText(form_.编辑框EX_包名)},
      {"hotUpdateIp", form_.boxText(form_.编辑框EX_热更ip)},
      {"port", form_.boxText(form_.编辑框EX_端口)},
      {"backupIp", form_.boxText(form_.编辑框EX_备用IP)},
      {"patchAddress", form_.boxText(form_.编辑框EX_补丁地址)},
      {"backupAddress", form_.boxText(form_.编辑框EX_备用地址)},
      {"registrationAddress", form_.boxText(form_.编辑框EX_注册地址)},
      {"sdkDomain", form_.boxText(form_.编辑框EX_SDK域名)},
      {"icon", form_.iconSourcePath()},
      {"background", form_.backgroundSourcePath()},
      {"loginVideo", form_.boxText(form_.编辑框EX_背景视频)},
  };
}

Text CliSession::signedOutput() const {
  return signedOutputPath(form_.projectDirectory(), form_.apkFileName());
}

bool CliSession::failed() {
  std::lock_guard lock(outputMutex_);
  return messageBoxes_ > 0 || form_.log().failures() > 0;
}

bool CliSession::runJob(ui::Handle button, MainForm::JobKind kind) {
  const int failuresBefore = form_.log().failures();
  if (!press(button)) return false;
  form_.jobs().waitUntilIdle();
  return form_.lastJobSucceeded(kind).value_or(false) && form_.log().failures() == failuresBefore &&
         !failed();
}

bool CliSession::press(ui::Handle button) { return kit_.click(button); }

void CliSession::type(ui::Handle box, const Text& text) { form_.setBoxText(box, text); }

bool CliSession::pick(ui::Handle picker, const Text& path) {
  dialog_.queue(path);
  if (press(picker)) return true;
  dialog_.clear();  // the answer must not go to the next picker
  return false;
}

}  // namespace pendrok::cli
