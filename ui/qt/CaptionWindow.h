// The kit window: the surface that carries every control of the design and
// draws its caption in a strip along its top edge.
#pragma once

#include <QString>
#include <QWidget>

namespace pendrok::ui {

class CaptionWindow : public QWidget {
 public:
  // Height of the caption strip; the design keeps its controls below it.
  static constexpr int kCaptionHeight = 30;

  CaptionWindow(const QString& caption, QWidget* parent);
  QString caption() const { return caption_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};

}  // namespace pendrok::ui
