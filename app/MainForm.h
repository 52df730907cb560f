// The object behind Pendrok's one window: a member per control in design
// order, the command runner, the log, the state of the work in hand, and the
// click handler with its event map.
//
// Threads. The window's thread runs the click handler, the pickers and the
// setting changes. Each job runs on a thread of its own and reaches the window
// only through the UI kit, whose operations are safe from any thread. The
// state fields below are shared between the window's thread and the unpack
// job's thread (the settings reader writes some of them); they are guarded by
// one mutex and read and written only through the accessors.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>

#include "app/LogPanel.h"
#include "platform/Text.h"
#include "settings/LineFile.h"
#include "ui/UiKit.h"
#include "workspace/CommandRunner.h"
#include "workspace/ToolJob.h"

namespace pendrok {

// What the form needs of its surroundings; tests replace each of them.
struct FormServices {
  // The program directory, ending in a separator, computed on each call.
  std::function<Text()> programDirectory;
  // The desktop's "open" action on a directory.
  std::function<void(const Text&)> shellOpen;
  // The keystore password (a setting; see keystorePasswordSetting()).
  Text keystorePassword;

  // The real ones: the executable's directory, the desktop shell, the setting.
  static FormServices system();
};

// The keystore password: PENDROK_KEYSTORE_PASSWORD when set, else the default.
Text keystorePasswordSetting();

class MainForm : public ui::EventSink {
 public:
  MainForm(ui::UiKit& kit, ui::FileDialog& dialog, FormServices services);
  ~MainForm() override;

  // Registers the click handler with the kit, builds the window from the design
  // data (binding every control to the next member) and runs it. Returns false
  // when the window cannot be built.
  bool run(const ui::Bin& design);

  // Every button of the window lands here; runs at most one operation.
  void onButtonClicked(ui::Handle sender) override;

  // The open-file dialog.
  Text pickFile(const Text& title, const Text& initialFile,
                const std::vector<ui::FileFilter>& filters, const Text& initialDirectory,
                const Text& defaultExtension);

  // ---- operations of the event map -------------------------------------
  void pickApk();
  void pickIcon();
  void pickBackground();
  void pickVideo();
  void startDecompile();
  void startBuild();
  void startSigning();
  void changeAppNameAndPackage();
  void changeHotUpdateServer();
  void changePatchAddress();
  void changeBackupIp();
  void changeBackupAddress();
  void changeVersion();
  void changeSdkDomain();
  void changeRegistrationAddress();
  void changeIcon();
  void changeBackground();
  void changeLoginVideo();

  // ---- access for jobs, the settings reader and the edits ----------------
  ui::UiKit& kit() { return kit_; }
  LogPanel& log() { return log_; }
  const CommandRunner& runner() const { return runner_; }
  JobTracker& jobs() { return jobs_; }
  const FormServices& services() const { return services_; }

  Text projectDirectory() const;
  Text apkFileName() const;
  Text currentAppName() const;
  void setCurrentAppName(Text value);
  Text currentRegistrationAddress() const;
  void setCurrentRegistrationAddress(Text value);
  Text iconSourcePath() const;
  void setIconSourcePath(Text value);
  Text backgroundSourcePath() const;
  void setBackgroundSourcePath(Text value);
  Text videoSourcePath() const;
  void setVideoSourcePath(Text value);

  // Text of an edit box, and setting it.
  Text boxText(ui::Handle editBox) { return kit_.GetAttribute_EditBoxEx(editBox); }
  void setBoxText(ui::Handle editBox, const Text& text) { kit_.SetAttribute_EditBoxEx(editBox, text); }

  // The design name of a bound control, or empty text.
  Text controlName(ui::Handle control) const;
  // The handle bound to a design name, or 0.
  ui::Handle controlByName(TextView name) const;

  // ---- controls, in design order ----------------------------------------
  ui::Handle 窗口EX_1 = 0;
  ui::Handle 分组框EX_反编译 = 0;
  ui::Handle 编辑框EX_APK路径 = 0;
  ui::Handle 按钮EX_apk选择 = 0;
  ui::Handle 按钮EX_反编译 = 0;
  ui::Handle 分组框EX_APK信息修改 = 0;
  ui::Handle 标签EX_热更IP = 0;
  ui::Handle 标签EX_APP名称 = 0;
  ui::Handle 标签EX_补丁地址 = 0;
  ui::Handle 标签EX_SDK域名 = 0;
  ui::Handle 标签EX_注册地址 = 0;
  ui::Handle 编辑框EX_app名称 = 0;
  ui::Handle 编辑框EX_热更ip = 0;
  ui::Handle 标签EX_包名 = 0;
  ui::Handle 标签EX_端口 = 0;
  ui::Handle 编辑框EX_包名 = 0;
  ui::Handle 编辑框EX_端口 = 0;
  ui::Handle 编辑框EX_补丁地址 = 0;
  ui::Handle 编辑框EX_SDK域名 = 0;
  ui::Handle 编辑框EX_注册地址 = 0;
  ui::Handle 按钮EX_名称包名修改 = 0;
  ui::Handle 按钮EX_热更修改 = 0;
  ui::Handle 按钮EX_补丁地址修改 = 0;
  ui::Handle 按钮EX_SDK域名修改 = 0;
  ui::Handle 按钮EX_注册地址修改 = 0;
  ui::Handle 标签EX_图标 = 0;
  ui::Handle 标签EX_背景 = 0;
  ui::Handle 图片框EX_图标 = 0;
  ui::Handle 图片框EX_背景 = 0;
  ui::Handle 按钮EX_背景选择 = 0;
  ui::Handle 按钮EX_背景修改 = 0;
  ui::Handle 按钮EX_图标选择 = 0;
  ui::Handle 按钮EX_图标修改 = 0;
  ui::Handle 标签EX_1 = 0;
  ui::Handle 编辑框EX_背景视频 = 0;
  ui::Handle 按钮EX_背景视频选择 = 0;
  ui::Handle 按钮EX_背景视频修改 = 0;
  ui::Handle 标签EX_中文提示1 = 0;
  ui::Handle 标签EX_中文提示2 = 0;
  ui::Handle 标签EX_备用IP = 0;
  ui::Handle 编辑框EX_备用IP = 0;
  ui::Handle 按钮EX_备用IP = 0;
  ui::Handle 标签EX_备用地址 = 0;
  ui::Handle 编辑框EX_备用地址 = 0;
  ui::Handle 按钮EX_备用地址 = 0;
  ui::Handle 标签EX_版本号 = 0;
  ui::Handle 编辑框EX_版本号 = 0;
  ui::Handle 按钮EX_版本号 = 0;
  ui::Handle 分组框EX_编译签名 = 0;
  ui::Handle 按钮EX_编译 = 0;
  ui::Handle 按钮EX_签名 = 0;
  ui::Handle 编辑框EX_信息显示 = 0;

  // Number of control members; the design must list exactly these, in this order.
  static constexpr std::size_t kControlCount = 52;

 private:
  struct ControlMember {
    std::u16string_view name;
    ui::Handle MainForm::*member;
  };
  static const std::array<ControlMember, kControlCount> kControls;

  void bindControl(ui::Handle handle, const ui::ControlDesign& design);

  ui::UiKit& kit_;
  ui::FileDialog& dialog_;
  FormServices services_;
  CommandRunner runner_;
  LogPanel log_;
  JobTracker jobs_;
  std::size_t nextControl_ = 0;
  bool bindingFailed_ = false;

  // State of the work in hand; guarded by stateMutex_.
  mutable std::mutex stateMutex_;
  Text projectDirectory_;
  Text apkFileName_;
  Text currentAppName_;
  Text currentRegistrationAddress_;
  Text iconSourcePath_;
  Text backgroundSourcePath_;
  Text videoSourcePath_;

 public:
  // The line file of the SDK-domain change; used only on the window's thread,
  // opened and closed within one click.
  LineFile sdkDomainFile;
};

}  // namespace pendrok
