/*
 * Picks the first local file out of a drag and keeps such drags from the filtered widget, while
 * other events pass through unchanged.
 */
#include "ui/qt/FileDrops.h"

#include <QDropEvent>
#include <QUrl>

namespace pendrok::ui {

QString firstDraggedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

bool FileDragPassThrough::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      // QDragEnterEvent and QDragMoveEvent derive from QDropEvent, so one cast serves all three
      // cases.
      auto* drag = static_cast<QDropEvent*>(event);
      if (firstDraggedFile(drag->mimeData()).isEmpty()) return false;
      drag->ignore();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace pendrok::ui
