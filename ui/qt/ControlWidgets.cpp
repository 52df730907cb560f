#include "ui/qt/ControlWidgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QToolTip>
#include <QTreeWidget>
#include <QHeaderView>

#include "ui/qt/CaptionWindow.h"
#include "ui/qt/QtText.h"

namespace pendrok::ui {

namespace {

// A group box as operators know it: a thin frame whose caption sits on its top
// edge, so the design's positions inside the box stay clear of the caption.
const QString kGroupBoxStyle = QStringLiteral(
    "QGroupBox { border: 1px solid palette(mid); border-radius: 3px; margin-top: 7px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
    " left: 8px; padding: 0 3px; }");

// A list's cells as the list draws them, with one addition: pointing at a cell
// too narrow for its text shows the whole text as a tip.
class CutCellTips : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (!event || event->type() != QEvent::ToolTip) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty() && sizeHint(option, index).width() > option.rect.width()) {
      QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
};

QWidget* newWidget(const ControlDesign& design, QWidget* container) {
  QString caption = toQString(design.caption);
  switch (design.kind) {
    case ControlKind::Window:
      return new CaptionWindow(caption, container);
    case ControlKind::GroupBox: {
      auto* group = new QGroupBox(caption, container);
      group->setStyleSheet(kGroupBoxStyle);
      return group;
    }
    case ControlKind::Label:
      return new QLabel(caption, container);
    case ControlKind::Button:
      return new QPushButton(caption, container);
    case ControlKind::PictureBox: {
      auto* picture = new QLabel(container);
      picture->setFrameShape(QFrame::StyledPanel);
      picture->setAlignment(Qt::AlignCenter);
      return picture;
    }
    case ControlKind::List: {
      auto* list = new QTreeWidget(container);
      QStringList titles;
      for (const Text& column : listColumns(design)) titles << toQString(column);
      list->setColumnCount(static_cast<int>(titles.size()));
      list->setHeaderLabels(titles);
      list->setRootIsDecorated(false);
      list->setUniformRowHeights(true);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->header()->setStretchLastSection(true);
      list->setItemDelegate(new CutCellTips(list));
      return list;
    }
    case ControlKind::EditBox:
      if (design.multiline) {
        auto* log = new QPlainTextEdit(container);
        log->setReadOnly(true);
        log->setPlainText(caption);
        return log;
      }
      return new QLineEdit(caption, container);
  }
  return nullptr;
}

QString withDisplayLineEnds(QString text) {
  // CR LF has to go first: "a\r\nb" becomes "a\nb", whereas replacing the lone CR first would give
  // "a\n\nb", an extra blank line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

QWidget* createControlWidget(const ControlDesign& design, QWidget* container) {
  QWidget* widget = newWidget(design, container);
  widget->setObjectName(toQString(design.name));
  if (design.kind == ControlKind::Window) {
    // The design's position of the kit window is the native window's place on
    // the screen; inside the native window the kit window fills it.
    widget->setGeometry(0, 0, design.width, design.height);
  } else {
    widget->setGeometry(design.left, design.top, design.width, design.height);
  }
  widget->setEnabled(!design.disabled);
  return widget;
}

QString controlText(QWidget* widget) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* log = qobject_cast<QPlainTextEdit*>(widget)) return log->toPlainText();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  // CaptionWindow does not declare Q_OBJECT, which qobject_cast needs, hence the dynamic_cast.
  if (auto* window = dynamic_cast<CaptionWindow*>(widget)) return window->caption();
  return {};
}

void setControlText(QWidget* widget, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // A value wider than its box shows its end (a path's file name); one that
    // fits shows whole either way.
    edit->setText(text);
    edit->setCursorPosition(static_cast<int>(text.size()));
  } else if (auto* log = qobject_cast<QPlainTextEdit*>(widget)) {
    log->setPlainText(withDisplayLineEnds(text));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text);
  }
}

void appendControlText(QWidget* widget, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(edit->text() + text);
    return;
  }
  auto* log = qobject_cast<QPlainTextEdit*>(widget);
  if (!log) return;
  QScrollBar* bar = log->verticalScrollBar();
  // Must be read before the insertion, which can raise the maximum: a bar at 40 of 40 may then
  // stand at 40 of 43 and look scrolled away.
  bool followNewest = bar->value() == bar->maximum();
  // A separate cursor can insert although the log is read-only. Unlike appendPlainText it starts
  // no new paragraph, so the text can continue the last line.
  QTextCursor end(log->document());
  end.movePosition(QTextCursor::End);
  end.insertText(withDisplayLineEnds(text));
  if (followNewest) bar->setValue(bar->maximum());
}

void showPicture(QWidget* pictureBox, const QByteArray& imageFileBytes) {
  auto* label = qobject_cast<QLabel*>(pictureBox);
  if (!label) return;
  QPixmap picture;
  if (imageFileBytes.isEmpty() || !picture.loadFromData(imageFileBytes)) {
    label->clear();
    return;
  }
  // contentsRect leaves out the frame. A 200 by 100 picture in an interior of 100 by 100 becomes
  // 100 by 50.
  label->setPixmap(picture.scaled(label->contentsRect().size(), Qt::KeepAspectRatio,
                                  Qt::SmoothTransformation));
}

void setListRowCount(QWidget* list, std::size_t count) {
  auto* tree = qobject_cast<QTreeWidget*>(list);
  if (!tree) return;
  while (static_cast<std::size_t>(tree->topLevelItemCount()) > count) {
    // Taking an item out of the tree passes its ownership to the caller, so it is deleted here.
    // Working from the end keeps the indexes of the remaining rows.
    delete tree->takeTopLevelItem(tree->topLevelItemCount() - 1);
  }
  while (static_cast<std::size_t>(tree->topLevelItemCount()) < count) tree->addTopLevelItem(new QTreeWidgetItem());
}

void setListRow(QWidget* list, std::size_t row, const std::vector<Text>& cells) {
  auto* tree = qobject_cast<QTreeWidget*>(list);
  if (!tree) return;
  // Setting row 4 of a list with two rows grows it to five; rows 2 and 3 stay blank until they are
  // set.
  if (static_cast<std::size_t>(tree->topLevelItemCount()) <= row) setListRowCount(list, row + 1);
  QTreeWidgetItem* item = tree->topLevelItem(static_cast<int>(row));
  for (int column = 0; column < tree->columnCount(); ++column) {
    const auto index = static_cast<std::size_t>(column);
    // A missing cell is written as blank, so no text of the row's earlier content remains; cells
    // beyond the last column are dropped.
    item->setText(column, index < cells.size() ? toQString(cells[index]) : QString());
  }
}

}  // namespace pendrok::ui
