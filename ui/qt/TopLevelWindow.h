// The native window around the kit window: fixed to its size, telling its
// owner when the operator has closed it, and taking the files dropped onto it.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>

namespace pendrok::ui {

class TopLevelWindow : public QWidget {
 public:
  // `onFileDropped` receives the drop point in this window's coordinates and
  // the first local file of the drop.
  using FileDropHandler = std::function<void(const QPoint& at, const QString& path)>;

  TopLevelWindow(std::function<void()> onClosed, FileDropHandler onFileDropped);

  // Moves the window to `place` on the screen, or as near to it as keeps the
  // whole window on a screen that is too small for the design's place.
  void moveKeepingOnScreen(const QPoint& place);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A drag is taken when it carries a local file.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  std::function<void()> onClosed_;
  FileDropHandler onFileDropped_;
};

}  // namespace pendrok::ui
