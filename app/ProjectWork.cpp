// One piece of work on the project at a time. A job takes the project in its
// start handler (window thread) and gives it back when its thread ends; a
// change runs only while no job holds it. While a job runs, the window's job
// buttons, change buttons and package picker are disabled, and the core
// refuses such work with a log line all the same (a front end without a
// window, or a click already on its way). The activity indicator, when the
// form has one, shows the job by its name from its start to its end.
//
// Cancel: each job gets a cancel source of its own when it takes the project
// (guarded by the state mutex, like the rest of the form's state; the job's
// runs hold it through their JobContext). A cancel request from the window's
// thread (or any other) cancels it; the job's runs then end their tools, the
// job fails, and its end reports the cancel: "<job>已取消" in the log and on
// the indicator. A cancel of the process as a whole (the command line's
// Ctrl-C) counts as the job's cancel too.
#include "app/MainForm.h"
#include "app/SettingBindings.h"
#include "road/ProjectRoad.h"

namespace pendrok {

namespace {

constexpr char16_t kBusyLine[] = u"\r\n有任务正在运行，请等待其结束后再操作\r\n";

// The controls that start work on the project besides the change buttons.
constexpr ui::Handle MainForm::* kJobControls[] = {&MainForm::按钮EX_apk选择, &MainForm::按钮EX_反编译,
                                                    &MainForm::按钮EX_编译, &MainForm::按钮EX_签名,
                                                    &MainForm::按钮EX_直接生成,
                                                    &MainForm::按钮EX_批量开始};

// The job's name as the operator knows it from its button: its step's.
Text jobName(MainForm::JobKind kind) {
  switch (kind) {
    case MainForm::JobKind::Decompile:
      return roadStepTitle(RoadStep::Unpack);
    case MainForm::JobKind::Build:
      return roadStepTitle(RoadStep::Build);
    case MainForm::JobKind::Sign:
      return roadStepTitle(RoadStep::Sign);
    case MainForm::JobKind::Batch:
      return Text(kBatchTitle);
    case MainForm::JobKind::ReadSettings:
      return u"读取设置";
    case MainForm::JobKind::DirectBuild:
      return u"直接生成";
  }
  return {};
}

}  // namespace

bool MainForm::projectWorkAllowed() {
  if (!jobRunning_.load()) return true;
  log_.appendFailure(kBusyLine);
  return false;
}

bool MainForm::beginJob(JobKind kind) {
  bool idle = false;
  if (!jobRunning_.compare_exchange_strong(idle, true)) {
    log_.appendFailure(kBusyLine);
    return false;
  }
  {
    std::lock_guard lock(stateMutex_);
    jobCancel_ = std::make_shared<platform::CancelSource>();
  }
  setProjectControlsDisabled(true);
  if (ui::ActivityIndicator* indicator = activityIndicator_.load()) indicator->activityStarted(jobName(kind));
  return true;
}

void MainForm::launchJob(JobKind kind, std::function<bool()> job) {
  auto body = [this, kind, job = std::move(job)] {
    // The job ends exactly once, whatever way its body leaves.
    bool succeeded = false;
    struct EndsJob {
      MainForm& form;
      JobKind kind;
      const bool& succeeded;
      ~EndsJob() { form.endJob(kind, succeeded); }
    } endsJob{*this, kind, succeeded};
    succeeded = job();
  };
  if (!jobs_.start(std::move(body))) {
    log_.appendFailure(u"\r\n无法启动任务线程\r\n");
    endJob(kind, false);
  }
}

void MainForm::onCancelRequested() {
  if (!jobRunning_.load()) return;
  std::lock_guard lock(stateMutex_);
  if (jobCancel_) jobCancel_->cancel();
}

void MainForm::endJob(JobKind kind, bool succeeded) {
  bool cancelled = false;
  {
    std::lock_guard lock(stateMutex_);
    // A job that got through in spite of a late cancel has succeeded.
    cancelled = !succeeded && ((jobCancel_ && jobCancel_->cancelled()) || platform::processCancel().cancelled());
  }
  if (cancelled) log_.appendFailure(cancelledLine(jobName(kind)));
  // Indicator and controls first, then the flag: a click in between is
  // refused with the busy line, never let through while this job still
  // touches the indicator or the controls.
  if (ui::ActivityIndicator* indicator = activityIndicator_.load()) {
    if (cancelled) {
      indicator->activityCancelled();
    } else {
      indicator->activityEnded(succeeded);
    }
  }
  setProjectControlsDisabled(false);
  jobRunning_.store(false);
}

void MainForm::setProjectControlsDisabled(bool disabled) {
  const bool apkChosen = apkChosen_.load();
  for (ui::Handle MainForm::*control : kJobControls) {
    // The unpack button stays disabled until a package has been chosen.
    if (control == &MainForm::按钮EX_反编译 && !disabled && !apkChosen) continue;
    kit_.ControlSetDisabled(this->*control, disabled);
  }
  for (const ChangeBinding& binding : changeBindings()) kit_.ControlSetDisabled(this->*binding.button, disabled);
}

}  // namespace pendrok
