// The native window around the kit window: fixed to the design's size, and
// telling its owner when the operator has closed it.
#pragma once

#include <QWidget>
#include <functional>

namespace pendrok::ui {

class TopLevelWindow : public QWidget {
 public:
  explicit TopLevelWindow(std::function<void()> onClosed) : onClosed_(std::move(onClosed)) {}

  // Moves the window to `place` on the screen, or as near to it as keeps the
  // whole window on a screen that is too small for the design's place.
  void moveKeepingOnScreen(const QPoint& place);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> onClosed_;
};

}  // namespace pendrok::ui
