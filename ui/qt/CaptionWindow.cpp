/*
 * Paints a bold caption on a coloured strip across the widget's top edge and leaves the area below
 * to the background fill that the constructor turns on.
 */
#include "ui/qt/CaptionWindow.h"

#include <QPainter>

namespace pendrok::ui {

namespace {
const QColor kStripColour(0x2f, 0x5d, 0x8c);
const QColor kCaptionColour(Qt::white);
constexpr int kCaptionIndent = 10;
}  // namespace

CaptionWindow::CaptionWindow(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption) {
  setAutoFillBackground(true);
}

void CaptionWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Taken from the current width at every paint, so the strip still spans the widget after a
  // resize.
  QRect strip(0, 0, width(), kCaptionHeight);
  painter.fillRect(strip, kStripColour);
  QFont captionFont = font();
  captionFont.setBold(true);
  painter.setFont(captionFont);
  painter.setPen(kCaptionColour);
  painter.drawText(strip.adjusted(kCaptionIndent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption_);
}

}  // namespace pendrok::ui
