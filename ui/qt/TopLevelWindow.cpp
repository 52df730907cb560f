#include "ui/qt/TopLevelWindow.h"

#include <QCloseEvent>
#include <QScreen>
#include <algorithm>

namespace pendrok::ui {

void TopLevelWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && onClosed_) onClosed_();
}

void TopLevelWindow::moveKeepingOnScreen(const QPoint& place) {
  QRect available = screen()->availableGeometry();
  int x = std::clamp(place.x(), available.left(), std::max(available.left(), available.right() + 1 - width()));
  int y = std::clamp(place.y(), available.top(), std::max(available.top(), available.bottom() + 1 - height()));
  move(x, y);
}

}  // namespace pendrok::ui
