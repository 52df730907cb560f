// The strip along the bottom of the native window, below the design's area,
// that tells the operator which job runs and for how long: while it runs, a
// busy bar moves and the elapsed seconds count up (a timer ticks on the GUI
// thread); when it ends the bar stops and goes, and the strip says how long the
// job took until the next one starts. GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

namespace pendrok::ui {

class ActivityStatusBar : public QStatusBar {
 public:
  static constexpr int kHeight = 24;

  explicit ActivityStatusBar(QWidget* parent);

  // The job named `what` has begun: "正在<what>……", the busy bar, "已用时 0 秒".
  void start(const QString& what);
  // The running job has ended: "<what>已结束，用时 N 秒", or
  // "<what>失败，用时 N 秒" for a job that failed; nothing when none runs.
  void stop(bool succeeded);

  bool isBusy() const { return ticker_.isActive(); }
  QString message() const { return message_->text(); }
  QString elapsedText() const { return elapsed_->text(); }
  const QProgressBar* busyBar() const { return busyBar_; }

 private:
  qint64 elapsedSeconds() const { return clock_.elapsed() / 1000; }
  void showElapsed();

  QLabel* message_;
  QProgressBar* busyBar_;
  QLabel* elapsed_;
  QTimer ticker_;
  QElapsedTimer clock_;
  QString what_;
};

}  // namespace pendrok::ui
