// The object behind Pendrok's one window: a member per control in design
// order, the command runner, the log, the state of the work in hand, and the
// click handler with its event map.
//
// Besides the buttons, the window takes dropped files (FileDrops.cpp) and
// shows the running job through an activity indicator, whose 取消 (and the
// Escape key) cancels it (ProjectWork.cpp); once
// it has been built, the form can check for the tools it drives (ToolsCheck.h).
//
// Threads. The window's thread runs the click handler, the pickers and the
// setting changes. Each job runs on a thread of its own and reaches the window
// only through the UI kit, whose operations are safe from any thread. The
// state fields below are shared between the window's thread and the unpack
// job's thread (the settings reader writes some of them); they are guarded by
// one mutex and read and written only through the accessors. The control
// members are written once, while the window is built and before any job can
// start, and only read afterwards.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>
#include <optional>
#include <string>
#include <string_view>

#include "app/LogPanel.h"
#include "platform/CancelSource.h"
#include "platform/Text.h"
#include "road/batch/Batch.h"
#include "settings/ClientSettings.h"
#include "settings/ChangeOutcome.h"
#include "ui/ActivityIndicator.h"
#include "ui/UiKit.h"
#include "workspace/CommandRunner.h"
#include "workspace/ProjectJobs.h"
#include "workspace/ProjectLayout.h"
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
  // Whether the form looks for the tools it drives once the window has been
  // built, and logs one line per missing tool (ToolsCheck.h). The window front
  // end turns it on; it looks in the search path and in programDirectory().
  bool checkToolsAtStart = false;
  // The key's own password (see keyPasswordSetting()); nullopt when it is the
  // keystore password.
  std::optional<Text> keyPassword{};
  // A keystore the operator named, used as it is (the command line's
  // --keystore); nullopt for Pendrok's own, made on first use.
  std::optional<Text> keystoreFile{};
  // The key's alias in the keystore; empty when it holds one key.
  Text keyAlias{};

  // The key the signing job uses.
  SigningKey signingKey(const Text& programDirectory) const;

  // The real ones: the executable's directory, the desktop shell, the
  // settings; Pendrok's own keystore. The tools check stays off.
  static FormServices system();
};


class MainForm : public ui::EventSink {
 public:
  MainForm(ui::UiKit& kit, ui::FileDialog& dialog, FormServices services);
  // Cancels the job still running and waits for it, as it uses the form.
  ~MainForm() override;

  // Registers the click handler with the kit, builds the window from the design
  // data (binding every control to the next member) and runs it; the tools
  // check, when turned on, runs once every control is bound, before the window
  // is shown. Returns false, with the reason in `error`, when the design cannot
  // be read, does not list exactly the form's controls in the form's order, or
  // the window cannot be built; a design that does not fit the form is refused
  // before any window is shown.
  bool run(const ui::Bin& design, std::string* error = nullptr);

  // Every button of the window lands here; runs at most one operation.
  void onButtonClicked(ui::Handle sender) override;

  // A file dropped onto the window takes the road of the picker that would
  // have chosen it: a package (".apk", any case) dropped anywhere, a ".png"
  // picture onto 图片框EX_图标 or 图片框EX_背景, an ".mp4" video onto
  // 编辑框EX_背景视频. Anything else, and a path that names no file, is ignored;
  // while a job holds the project the drop is refused with the busy line.
  void onFileDropped(ui::Handle target, const Text& path) override;

  // Cancels the job that runs, if any (the status bar's 取消 button, the
  // Escape key; any thread): the job's tools end with their whole process
  // trees, the job fails and leaves no partial product, the log and the
  // status bar say "<job>已取消". Nothing happens when no job runs.
  void onCancelRequested() override;

  // A double-click on a row of the batch's list: a produced variant opens
  // its package's folder, any other its log (once the batch has begun).
  void onRowActivated(ui::Handle list, std::size_t row) override;

  // The indicator that shows which job runs (the window's status bar); null,
  // the default, for none. Set it before the first job starts.
  void setActivityIndicator(ui::ActivityIndicator* indicator) { activityIndicator_.store(indicator); }

  // The event map: the operation of a sender, or null when none matches.
  using Operation = void (MainForm::*)();
  // What taking a chosen or dropped file does (takeApk, takeIcon, ...).
  using PathTaker = void (MainForm::*)(const Text&);
  Operation operationFor(ui::Handle sender) const;
  // The setting change a "改" button runs (changeBindings), or nullopt.
  std::optional<SettingChange> changeFor(ui::Handle sender) const;

  // The open-file dialog.
  Text pickFile(const Text& title, const Text& initialFile,
                const std::vector<ui::FileFilter>& filters, const Text& initialDirectory,
                const Text& defaultExtension);

  // ---- operations of the event map -------------------------------------
  // The pickers ask the dialog, which opens in the directory of the last file
  // taken by the same picker during this run, and take its answer.
  void pickApk();
  void pickIcon();
  void pickBackground();
  void pickVideo();
  void startDecompile();
  void startBuild();
  void startSigning();
  // 直接生成 (DirectBuild.cpp): dist/new_<name>.apk made straight from the
  // chosen package with the form's values that differ from the package's,
  // on the road the chooser takes for them, signed and checked; no project
  // is needed, and an unpacked one is left to 编译 and 签名.
  void startDirectBuild();
  // The batch (BatchWork.cpp): its change files (several files, or every
  // ".ini" file of a folder), its output folder, and its start.
  void pickBatchChangeFiles();
  void pickBatchChangeFolder();
  void pickBatchOutput();
  void startBatch();

  // One change click: the values of the change's boxes (or its picked file)
  // applied and the outcomes turned into log lines (and, for a class the SDK
  // domain change cannot read, a message box). Every "改" button runs its
  // binding's change here.
  void runChange(SettingChange change);

  // ---- what the pickers do with a chosen path; a dropped file takes the same road
  // The package rule: the path box shows `path`; a non-empty path enables the
  // unpack button and fixes the project. Empty text is a cancelled choice.
  void takeApk(const Text& path);
  // The picture becomes the source path and is shown; empty text does nothing.
  void takeIcon(const Text& path);
  void takeBackground(const Text& path);
  // The video becomes the source path and is shown; empty text does nothing.
  void takeVideo(const Text& path);

  // ---- one piece of project work at a time --------------------------------
  enum class JobKind { Decompile, Build, Sign, Batch, ReadSettings, DirectBuild };
  // True when no job holds the project; otherwise appends the busy line.
  bool projectWorkAllowed();
  // Whether there is a project for `work` (its button's word: "编译", "修改",
  // "签名"); otherwise the log says what is missing, as a failure: a package
  // to choose, or, when `needsUnpackedClient`, its unpack (the directory is
  // missing, or holds what a re-brand left, see ProjectState.h).
  bool projectAtHand(TextView work, bool needsUnpackedClient);
  // Window thread: takes the project for a job and disables the controls that
  // start project work; false, with the busy line, when a job holds it. The
  // activity indicator shows the job by its name from here until endJob.
  bool beginJob(JobKind kind);
  // Runs the job on its own thread and ends it once the job returns, with the
  // job's answer as its success (false when it throws); gives the project
  // back at once if no thread can start.
  void launchJob(JobKind kind, std::function<bool()> job);
  // The job has ended: the log says when it was cancelled, the activity
  // indicator shows how it ended (succeeded, failed or cancelled), the
  // controls are enabled again and the project is given back. launchJob calls
  // it, on the job's thread (or where it failed to start); a start handler
  // that refuses before launching calls it too.
  void endJob(JobKind kind, bool succeeded);

  // ---- the two ways of working ---------------------------------------------
  // 项目: the chosen package's project is an unpacked client, which the 改
  // buttons change and 编译 and 签名 make into a package; 直接生成: there is
  // none, the 改 buttons record their change and 直接生成 writes them all
  // into a new package. 标签EX_模式 names the mode (showMode).
  enum class FormMode { NoPackage, Project, Direct };
  FormMode formMode() const;
  // Names the mode in 标签EX_模式; any thread.
  void showMode();
  // A job that fills the form for the package just taken: from its project
  // when that is an unpacked client, else from the package itself (without
  // Java the two settings kept in code are shown as needing it); one log
  // line says which. False when no job could take it (one runs).
  bool startReadingSettings();
  // The form's values that differ from those read out of the package (a
  // picture or a video the operator chose), as changes; nullopt when the
  // package's settings were not read.
  std::optional<ChangeSet> directChanges();

  // ---- the settings ---------------------------------------------------------
  // Reads the project's settings and shows them (showSettings); any thread.
  void fillForm();
  // Shows the settings in the boxes and remembers what the changes use: the
  // current application name and registration address, the icon and
  // background files (until the operator picks others).
  void showSettings(const ClientSettings& settings);

  // ---- the batch ------------------------------------------------------------
  // The change files the batch would make variants of, as chosen.
  std::vector<Text> batchChangeFiles() const;
  void setBatchChangeFiles(std::vector<Text> files);

  // ---- access for jobs, the settings reader and the edits ----------------
  LogPanel& log() { return log_; }
  JobTracker& jobs() { return jobs_; }

  // The project of the chosen package.
  ProjectLayout project() const;
  Text projectDirectory() const { return project().projectDirectory(); }
  Text apkFileName() const { return project().apkFileName(); }
  // What a job needs of the form: its runner and log, the program directory,
  // and the running job's cancel (with the settings' limits).
  JobContext jobContext();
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

  // The handle bound to a design name, or 0.
  ui::Handle controlByName(TextView name) const;

  // ---- controls, in design order ----------------------------------------
  // One member per control, in design order, named as the design names it;
  // the form finds the members by name through this list (MainForm.cpp).
#define PENDROK_MAIN_FORM_CONTROLS(CONTROL) \
  CONTROL(窗口EX_1) \
  CONTROL(分组框EX_反编译) \
  CONTROL(编辑框EX_APK路径) \
  CONTROL(按钮EX_apk选择) \
  CONTROL(按钮EX_反编译) \
  CONTROL(分组框EX_APK信息修改) \
  CONTROL(标签EX_热更IP) \
  CONTROL(标签EX_APP名称) \
  CONTROL(标签EX_补丁地址) \
  CONTROL(标签EX_SDK域名) \
  CONTROL(标签EX_注册地址) \
  CONTROL(编辑框EX_app名称) \
  CONTROL(编辑框EX_热更ip) \
  CONTROL(标签EX_包名) \
  CONTROL(标签EX_端口) \
  CONTROL(编辑框EX_包名) \
  CONTROL(编辑框EX_端口) \
  CONTROL(编辑框EX_补丁地址) \
  CONTROL(编辑框EX_SDK域名) \
  CONTROL(编辑框EX_注册地址) \
  CONTROL(按钮EX_名称包名修改) \
  CONTROL(按钮EX_热更修改) \
  CONTROL(按钮EX_补丁地址修改) \
  CONTROL(按钮EX_SDK域名修改) \
  CONTROL(按钮EX_注册地址修改) \
  CONTROL(标签EX_图标) \
  CONTROL(标签EX_背景) \
  CONTROL(图片框EX_图标) \
  CONTROL(图片框EX_背景) \
  CONTROL(按钮EX_背景选择) \
  CONTROL(按钮EX_背景修改) \
  CONTROL(按钮EX_图标选择) \
  CONTROL(按钮EX_图标修改) \
  CONTROL(标签EX_1) \
  CONTROL(编辑框EX_背景视频) \
  CONTROL(按钮EX_背景视频选择) \
  CONTROL(按钮EX_背景视频修改) \
  CONTROL(标签EX_中文提示1) \
  CONTROL(标签EX_中文提示2) \
  CONTROL(标签EX_备用IP) \
  CONTROL(编辑框EX_备用IP) \
  CONTROL(按钮EX_备用IP) \
  CONTROL(标签EX_备用地址) \
  CONTROL(编辑框EX_备用地址) \
  CONTROL(按钮EX_备用地址) \
  CONTROL(标签EX_版本号) \
  CONTROL(编辑框EX_版本号) \
  CONTROL(按钮EX_版本号) \
  CONTROL(分组框EX_编译签名) \
  CONTROL(按钮EX_编译) \
  CONTROL(按钮EX_签名) \
  CONTROL(按钮EX_直接生成) \
  CONTROL(标签EX_模式) \
  CONTROL(编辑框EX_信息显示) \
  CONTROL(分组框EX_批量) \
  CONTROL(按钮EX_批量变体文件) \
  CONTROL(按钮EX_批量变体目录) \
  CONTROL(编辑框EX_批量变体) \
  CONTROL(标签EX_批量输出) \
  CONTROL(编辑框EX_批量输出) \
  CONTROL(按钮EX_批量输出选择) \
  CONTROL(标签EX_批量同时) \
  CONTROL(编辑框EX_批量同时) \
  CONTROL(按钮EX_批量开始) \
  CONTROL(列表EX_批量)
#define PENDROK_CONTROL_MEMBER(name) ui::Handle name = 0;
  PENDROK_MAIN_FORM_CONTROLS(PENDROK_CONTROL_MEMBER)
#undef PENDROK_CONTROL_MEMBER

  // Number of control members; the design must list exactly these, in this order.
#define PENDROK_CONTROL_COUNT(name) +1
  static constexpr std::size_t kControlCount = 0 PENDROK_MAIN_FORM_CONTROLS(PENDROK_CONTROL_COUNT);
#undef PENDROK_CONTROL_COUNT

 private:
  struct ControlMember {
    std::u16string_view name;
    ui::Handle MainForm::*member;
  };
  static const std::array<ControlMember, kControlCount> kControls;

  struct EventMapEntry {
    ui::Handle MainForm::*sender;
    Operation operation;
  };
  static const std::array<EventMapEntry, 12> kEventMap;

  bool designFitsForm(const ui::Bin& design, std::string* error) const;
  void bindControl(ui::Handle handle, const ui::ControlDesign& design);
  // Logs one line per tool that cannot be found.
  void reportMissingTools();

  // The four pickers, each with its own dialog question and last directory.
  enum class Picker { Apk, Icon, Background, Video };
  static constexpr std::size_t kPickerCount = 4;
  Text ask(Picker picker);
  // Remembers the directory of a non-empty path for the picker's next dialog.
  void rememberDirectory(Picker picker, const Text& path);
  void takePicture(Picker picker, const Text& path, void (MainForm::*setSourcePath)(Text),
                   ui::Handle pictureBox);

  // What a dropped file does: the take operation of its picker, or null.
  PathTaker takerForDrop(ui::Handle target, const Text& path) const;

  std::optional<ClientSettings> guardedPackageSettings() const;
  // Reading and writing one state field under stateMutex_.
  Text guarded(const Text& field) const;
  void setGuarded(Text& field, Text value);
  // What the form holds for a setting's change: a box's text or a picked file.
  Text askedValue(Setting setting);
  void setProjectControlsDisabled(bool disabled);
  // The asked values of one change click, or nullopt after the log line
  // that refuses them (an empty name, a port no client can use).
  std::optional<ChangeSet> askedChange(SettingChange change);
  // 直接生成 mode's 改: the change is checked and noted for 直接生成.
  void recordChange(SettingChange change, const ChangeSet& set);
  // Shows what was read out of the package and keeps it as what 直接生成 compares with.
  void showPackageSettings(const ClientSettings& settings);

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
  ProjectLayout project_;
  Text currentAppName_;
  Text currentRegistrationAddress_;
  Text iconSourcePath_;
  Text backgroundSourcePath_;
  Text videoSourcePath_;
  std::vector<Text> batchChangeFiles_;
  // The settings read out of the chosen package, as the form showed them
  // (nullopt in project mode, or when the package could not be read).
  std::optional<ClientSettings> packageSettings_;
  // The rows of the batch that runs (or ran last); written by its workers.
  std::vector<VariantStatus> batchVariants_;
  // The cancel of the job that runs (or ran last): a new source per job, made
  // when the job takes the project; the job's runs hold it too.
  std::shared_ptr<platform::CancelSource> jobCancel_;

  std::atomic<bool> jobRunning_{false};  // a job holds the project
  std::atomic<bool> apkChosen_{false};   // a package has been chosen: the unpack button may be enabled
  std::atomic<ui::ActivityIndicator*> activityIndicator_{nullptr};

  // The batch's rows: its list and the form's copy, from any thread.
  void showBatchVariant(std::size_t index, const VariantStatus& variant);
  friend class FormBatchObserver;

  // Directory of the last file each picker took, by Picker; window thread only.
  std::array<Text, kPickerCount> lastDirectories_;
};

}  // namespace pendrok
