// Drags and drops as a file manager's drag arrives at a window: enter, move
// and drop events delivered to the native window, which finds the widget
// under the point and offers the events to it and its parents, as Qt does.
#pragma once

#include <QMimeData>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <memory>

namespace pendrok::test {

// What a file manager offers for one dragged file: its URL, and its path as text.
std::unique_ptr<QMimeData> draggedFile(const QString& path);
// Dragged text only.
std::unique_ptr<QMimeData> draggedText(const QString& text);

// Drags `data` onto `window` (a top-level widget) and drops it at `at`, in
// the window's coordinates. Whether a widget took the drop.
bool dropOnto(QWidget* window, const QPoint& at, const QMimeData& data);

// The centre of `widget` in the coordinates of its top-level window.
QPoint centreInWindow(const QWidget* widget);

}  // namespace pendrok::test
