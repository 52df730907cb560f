/*
 * Shows in a status bar what work is running, for how long, and how it ended. start() switches to
 * the busy look and starts a timer that refreshes the elapsed time; stop() or stopCancelled() goes
 * back through endBusy() and leaves a closing message. Ending when nothing is busy changes
 * nothing.
 */
#include "ui/qt/ActivityStatusBar.h"

#include "ui/ActivityMessages.h"
#include "ui/qt/QtText.h"

namespace pendrok::ui {

namespace {
constexpr int kTickMilliseconds = 250;  // the seconds shown lag the clock by at most this
constexpr int kBusyBarWidth = 120;
constexpr int kBusyBarHeight = 12;
constexpr int kTextIndent = 7;  // the texts line up with the group boxes above
const QString kStyle = QStringLiteral(
    "QStatusBar { border-top: 1px solid palette(mid); }"
    "QStatusBar::item { border: none; }");
}  // namespace

ActivityStatusBar::ActivityStatusBar(QWidget* parent, std::function<void()> onCancel)
    : QStatusBar(parent),
      message_(new QLabel(toQString(readyMessage()), this)),
      busyBar_(new QProgressBar(this)),
      elapsed_(new QLabel(this)),
      cancelButton_(new QPushButton(toQString(cancelCaption()), this)) {
  setSizeGripEnabled(false);
  setStyleSheet(kStyle);
  busyBar_->setRange(0, 0);  // no known end: the bar shows that work goes on
  busyBar_->setTextVisible(false);
  busyBar_->setFixedSize(kBusyBarWidth, kBusyBarHeight);
  busyBar_->hide();
  message_->setContentsMargins(kTextIndent, 0, 0, 0);
  elapsed_->setContentsMargins(0, 0, kTextIndent, 0);
  elapsed_->hide();
  // The stretch gives the message the spare width; the permanent widgets keep to the right end.
  addWidget(message_, 1);
  addPermanentWidget(busyBar_);
  addPermanentWidget(elapsed_);
  cancelButton_->setFixedHeight(kHeight - 4);
  cancelButton_->setFocusPolicy(Qt::NoFocus);  // the keyboard's way is Escape
  cancelButton_->hide();
  addPermanentWidget(cancelButton_);
  // A click only passes the request on. The bar stays busy until stop() or stopCancelled() is
  // called.
  QObject::connect(cancelButton_, &QPushButton::clicked, [onCancel = std::move(onCancel)] {
    if (onCancel) onCancel();
  });
  ticker_.setInterval(kTickMilliseconds);
  QObject::connect(&ticker_, &QTimer::timeout, [this] { showElapsed(); });
}

void ActivityStatusBar::start(const QString& what) {
  what_ = what;
  clock_.start();
  message_->setText(toQString(runningMessage(toText(what))));
  // Shown at once, after the clock restarts; otherwise the label would keep the previous run's
  // time until the first tick.
  showElapsed();
  busyBar_->show();
  elapsed_->show();
  cancelButton_->setEnabled(true);
  cancelButton_->show();
  ticker_.start();
}

// Tells the callers whether there was work to end, so a second stop does not overwrite the message
// of the first.
bool ActivityStatusBar::endBusy() {
  if (!isBusy()) return false;
  ticker_.stop();
  busyBar_->hide();
  elapsed_->hide();
  cancelButton_->hide();
  return true;
}

void ActivityStatusBar::stop(bool succeeded) {
  // The time is read afresh from the clock and not taken from the label, which may be up to one
  // tick old.
  if (endBusy()) message_->setText(toQString(finishedMessage(toText(what_), elapsedSeconds(), succeeded)));
}

void ActivityStatusBar::stopCancelled() {
  if (endBusy()) message_->setText(toQString(cancelledMessage(toText(what_))));
}

void ActivityStatusBar::showElapsed() {
  elapsed_->setText(toQString(elapsedMessage(elapsedSeconds())));
}

}  // namespace pendrok::ui
