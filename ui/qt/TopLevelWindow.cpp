/*
 * A native window that reports two things through callbacks: that it has closed, and that a local
 * file was dropped on it. Drag enter, move and drop apply the same test, so a drag without a local
 * file is refused throughout; an accepted drop passes on its position and path.
 */
#include "ui/qt/TopLevelWindow.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QScreen>
#include <algorithm>

#include "ui/qt/FileDrops.h"

namespace pendrok::ui {

namespace {

void acceptWhenItCarriesAFile(QDropEvent* event) {
  if (firstDraggedFile(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  // Copy is set explicitly so that a source which also offers a move does not remove its file.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

}  // namespace

TopLevelWindow::TopLevelWindow(std::function<void()> onClosed, FileDropHandler onFileDropped)
    : onClosed_(std::move(onClosed)), onFileDropped_(std::move(onFileDropped)) {
  setAcceptDrops(true);
}

void TopLevelWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // A close that was ignored leaves the window open and is not reported.
  if (event->isAccepted() && onClosed_) onClosed_();
}

void TopLevelWindow::moveKeepingOnScreen(const QPoint& place) {
  QRect available = screen()->availableGeometry();
  // right() is the last pixel inside, hence the + 1: with pixels 0 to 1919 and a width of 800, x
  // is at most 1120. The inner max keeps the upper bound from falling below the lower, which
  // std::clamp requires, so a window wider than the screen starts at its left edge.
  int x = std::clamp(place.x(), available.left(), std::max(available.left(), available.right() + 1 - width()));
  int y = std::clamp(place.y(), available.top(), std::max(available.top(), available.bottom() + 1 - height()));
  move(x, y);
}

void TopLevelWindow::dragEnterEvent(QDragEnterEvent* event) { acceptWhenItCarriesAFile(event); }

void TopLevelWindow::dragMoveEvent(QDragMoveEvent* event) { acceptWhenItCarriesAFile(event); }

void TopLevelWindow::dropEvent(QDropEvent* event) {
  QString path = firstDraggedFile(event->mimeData());
  if (path.isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (onFileDropped_) onFileDropped_(event->position().toPoint(), path);
}

}  // namespace pendrok::ui
