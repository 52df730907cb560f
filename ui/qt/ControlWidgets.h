// The Qt widget that stands for each kind of control, and the few things the
// kit does to them. GUI thread only.
//
//   window      CaptionWindow (draws its caption at the top)
//   group box   QGroupBox
//   label       QLabel
//   edit box    QLineEdit; a multi-line one (the log) is a read-only
//               QPlainTextEdit that follows the newest text
//   button      QPushButton
//   picture box QLabel showing a picture scaled to fit
//   list        QTreeWidget of top-level rows under the column titles
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <vector>

#include "ui/DesignData.h"

namespace pendrok::ui {

// A new widget for the control, placed at its design position in `container`.
QWidget* createControlWidget(const ControlDesign& design, QWidget* container);

// The text an edit box (or any captioned control) shows.
QString controlText(QWidget* widget);
void setControlText(QWidget* widget, const QString& text);

// Adds text at the end. The log turns CR LF and lone CR into line breaks and
// scrolls to the new text unless the operator has scrolled away from the end.
void appendControlText(QWidget* widget, const QString& text);

// Shows the image file's bytes scaled to fit the box, keeping the aspect
// ratio; empty or unreadable bytes clear the box.
void showPicture(QWidget* pictureBox, const QByteArray& imageFileBytes);

// A list's rows: how many, and the cells of one (the list grows to hold it).
void setListRowCount(QWidget* list, std::size_t count);
void setListRow(QWidget* list, std::size_t row, const std::vector<Text>& cells);

}  // namespace pendrok::ui
