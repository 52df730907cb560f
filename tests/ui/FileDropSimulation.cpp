/*
 * Builds drag data and sends it through a window's native handle as enter, move and drop events.
 * Each step is sent only if the one before was accepted, so the drop is reached just when a real
 * drag could reach it.
 */
#include "tests/ui/FileDropSimulation.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QUrl>
#include <QWindow>

namespace pendrok::test {

std::unique_ptr<QMimeData> draggedFile(const QString& path) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls({QUrl::fromLocalFile(path)});
  data->setText(path);
  return data;
}

std::unique_ptr<QMimeData> draggedText(const QString& text) {
  auto data = std::make_unique<QMimeData>();
  data->setText(text);
  return data;
}

bool dropOnto(QWidget* window, const QPoint& at, const QMimeData& data) {
  QWindow* native = window->windowHandle();
  // A widget has no window handle until its native window exists, so it normally has to be shown
  // first.
  if (!native) return false;
  const QPointF point(at);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(native, &enter);
  if (!enter.isAccepted()) {
    // A refused drag ends with a leave event, so no widget is left believing that a drag is still
    // over it.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(native, &leave);
    return false;
  }
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(native, &move);
  if (!move.isAccepted()) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(native, &leave);
    return false;
  }
  QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(native, &drop);
  return drop.isAccepted();
}

QPoint centreInWindow(const QWidget* widget) { return widget->mapTo(widget->window(), widget->rect().center()); }

}  // namespace pendrok::test
