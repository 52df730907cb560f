// Files dragged onto the window from a file manager. The native window takes
// every drag that carries a local file and hands the drop to the kit, which
// routes it to the control under it (see QtUiKit). GUI thread only.
#pragma once

#include <QMimeData>
#include <QObject>
#include <QString>

namespace pendrok::ui {

// The first local file a drag carries; empty when it carries none.
QString firstDraggedFile(const QMimeData* data);

// An event filter for the edit boxes, which would take a dragged file's name
// as text: a drag that carries a file passes them by and reaches the window
// (Qt offers an ignored drag to the parents); dragged text still lands in them.
class FileDragPassThrough : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace pendrok::ui
