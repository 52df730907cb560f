// The strip along the bottom of the native window, below the design's area,
// that tells the operator which job runs and for how long: while it runs, a
// busy bar moves, the elapsed seconds count up (a timer ticks on the GUI
// thread) and a 取消 button offers to cancel it; when it ends the bar and the
// button go, and the strip says how long the job took (or that it was
// cancelled) until the next one starts. GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <functional>

namespace pendrok::ui {

class ActivityStatusBar : public QStatusBar {
 public:
  static constexpr int kHeight = 24;

  // `onCancel` runs when the operator presses the 取消 button.
  ActivityStatusBar(QWidget* parent, std::function<void()> onCancel);

  // The job named `what` has begun: "正在<what>……", the busy bar, "已用时 0 秒".
  void start(const QString& what);
  // The running job has ended: "<what>已结束，用时 N 秒", or
  // "<what>失败，用时 N 秒" for a job that failed; nothing when none runs.
  void stop(bool succeeded);
  // The running job has ended because it was cancelled: "<what>已取消".
  void stopCancelled();

  bool isBusy() const { return ticker_.isActive(); }
  QString message() const { return message_->text(); }
  QString elapsedText() const { return elapsed_->text(); }
  const QProgressBar* busyBar() const { return busyBar_; }
  QPushButton* cancelButton() const { return cancelButton_; }

 private:
  qint64 elapsedSeconds() const { return clock_.elapsed() / 1000; }
  void showElapsed();
  // Ends the busy display; false when nothing ran.
  bool endBusy();

  QLabel* message_;
  QProgressBar* busyBar_;
  QLabel* elapsed_;
  QPushButton* cancelButton_;
  QTimer ticker_;
  QElapsedTimer clock_;
  QString what_;
};

}  // namespace pendrok::ui
