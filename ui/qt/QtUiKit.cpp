#include "ui/qt/QtUiKit.h"

#include <QCheckBox>

#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include "ui/qt/ActivityStatusBar.h"
#include "ui/qt/ControlWidgets.h"
#include "ui/qt/FileDrops.h"
#include "ui/qt/QtText.h"
#include "ui/qt/TopLevelWindow.h"

namespace pendrok::ui {

QtUiKit::QtUiKit() : QtUiKit(Options{}) {}

QtUiKit::QtUiKit(Options options) : options_(options) {}

QtUiKit::~QtUiKit() {
  // Release every waiting caller before the widgets go.
  gate_.close();
}

void QtUiKit::CallInternalFunction_Ex(EventSink* entry) { sink_.store(entry); }

bool QtUiKit::LoadControlEx(const Bin& design, const CreationCallback& onCreated) {
  if (!gate_.onGuiThread() || window_) return false;
  std::optional<WindowDesign> windowDesign = parseDesignData(design.bytes);
  if (!windowDesign) return false;
  buildWindow(*windowDesign, onCreated);
  window_->show();
  // If the window was closed while being built or shown, windowClosed has already run and found no
  // loop to quit; a loop entered now would have nothing to end it.
  if (options_.runModalLoop && !gate_.isClosed()) {
    QEventLoop untilClosed;
    closedLoop_ = &untilClosed;
    untilClosed.exec();
    // The loop is a local of this block, so the pointer must not outlast it.
    closedLoop_ = nullptr;
  }
  return true;
}

void QtUiKit::buildWindow(const WindowDesign& design, const CreationCallback& onCreated) {
  window_ = std::make_unique<TopLevelWindow>(
      [this] { windowClosed(); },
      [this](const QPoint& at, const QString& path) { fileDropped(at, path); });
  window_->setWindowTitle(toQString(design.title));
  window_->setFixedSize(design.width, design.height + ActivityStatusBar::kHeight);
  // Comes after setFixedSize, because the clamping to the screen uses the window's width and
  // height.
  window_->moveKeepingOnScreen(QPoint(design.left, design.top));
  statusBar_ = new ActivityStatusBar(window_.get(), [this] { cancelRequested(); });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window_.get());
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, [this] { cancelRequested(); });
  statusBar_->setGeometry(0, design.height, design.width, ActivityStatusBar::kHeight);
  auto* fileDragPassThrough = new FileDragPassThrough(window_.get());

  std::map<Text, QWidget*> containers;
  for (const ControlDesign& control : design.controls) {
    // A container has to precede its contents in the design: at() throws std::out_of_range for a
    // name not yet entered.
    QWidget* container = control.container.empty() ? window_.get() : containers.at(control.container);
    QWidget* widget = createControlWidget(control, container);
    widgets_.push_back(widget);
    // The size after push_back is the handle, so the first control gets 1.
    auto handle = static_cast<Handle>(widgets_.size());
    containers.emplace(control.name, widget);
    if (takesFileDrops(control)) dropTargets_.emplace(widget, handle);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->installEventFilter(fileDragPassThrough);
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      QObject::connect(button, &QPushButton::clicked, [this, handle] {
        // The sink is loaded at each click, so a sink set or replaced after the build takes
        // effect. One load serves both the null test and the call.
        if (EventSink* sink = sink_.load()) sink->onButtonClicked(handle);
      });
    }
    if (auto* list = qobject_cast<QTreeWidget*>(widget)) {
      QObject::connect(list, &QTreeWidget::itemActivated, [this, handle, list](QTreeWidgetItem* item, int) {
        const int row = list->indexOfTopLevelItem(item);
        // indexOfTopLevelItem gives -1 for an item that is not a top-level row; the test keeps
        // that from becoming a huge std::size_t.
        if (EventSink* sink = sink_.load(); sink && row >= 0) sink->onRowActivated(handle, static_cast<std::size_t>(row));
      });
    }
    // Called once the control's signals are connected, and before LoadControlEx shows the window.
    if (onCreated) onCreated(handle, control);
  }
}

void QtUiKit::windowClosed() {
  // Closing the gate first releases waiting callers before the loop ends. The status bar is then
  // called directly, since run() no longer runs anything.
  gate_.close();
  if (statusBar_) statusBar_->stop(true);
  if (closedLoop_) closedLoop_->quit();
}

void QtUiKit::fileDropped(const QPoint& at, const QString& path) {
  if (EventSink* sink = sink_.load()) sink->onFileDropped(dropTargetAt(at), toText(path));
}

void QtUiKit::cancelRequested() {
  if (EventSink* sink = sink_.load()) sink->onCancelRequested();
}

Handle QtUiKit::dropTargetAt(const QPoint& at) const {
  // childAt returns the innermost widget, which may be a part inside a control, so the search
  // climbs through the parents. It ends with 0 when even the window is passed without a match.
  for (const QWidget* under = window_->childAt(at); under; under = under->parentWidget()) {
    auto target = dropTargets_.find(under);
    if (target != dropTargets_.end()) return target->second;
  }
  return 0;
}

QWidget* QtUiKit::window() const { return window_.get(); }

QWidget* QtUiKit::widget(Handle control) const {
  // With three widgets, handles 1 to 3 map to indexes 0 to 2, and 4 gives null.
  if (control == 0 || control > widgets_.size()) return nullptr;
  return widgets_[control - 1];
}

void QtUiKit::whenBuilt(Handle control, const std::function<void(QWidget*)>& operation) {
  // The lookup runs inside the gated call too, so the widget table is read on the GUI thread only.
  // An unknown handle or a closed gate means that the operation is silently skipped.
  gate_.run([&] {
    if (QWidget* found = widget(control)) operation(found);
  });
}

Text QtUiKit::GetAttribute_EditBoxEx(Handle editBox) {
  // Stays empty when the gate is closed or the handle is unknown, so the caller cannot tell this
  // from an empty box.
  Text text;
  whenBuilt(editBox, [&](QWidget* box) { text = toText(controlText(box)); });
  return text;
}

void QtUiKit::SetAttribute_EditBoxEx(Handle editBox, const Text& text) {
  whenBuilt(editBox, [&](QWidget* box) { setControlText(box, toQString(text)); });
}

bool QtUiKit::GetAttribute_CheckBoxEx(Handle checkBox) {
  bool checked = false;
  whenBuilt(checkBox, [&](QWidget* box) {
    if (auto* check = qobject_cast<QCheckBox*>(box)) checked = check->isChecked();
  });
  return checked;
}

void QtUiKit::SetAttribute_CheckBoxEx(Handle checkBox, bool checked) {
  whenBuilt(checkBox, [&](QWidget* box) {
    if (auto* check = qobject_cast<QCheckBox*>(box)) check->setChecked(checked);
  });
}

void QtUiKit::InsertText_EditBoxEx(Handle editBox, const Text& text) {
  whenBuilt(editBox, [&](QWidget* box) { appendControlText(box, toQString(text)); });
}

void QtUiKit::SetAttribute_PictureBoxEx(Handle pictureBox, const Bytes& imageFileBytes) {
  whenBuilt(pictureBox, [&](QWidget* box) {
    showPicture(box, QByteArray(imageFileBytes.data(), static_cast<qsizetype>(imageFileBytes.size())));
  });
}

void QtUiKit::ControlSetDisabled(Handle control, bool disabled) {
  whenBuilt(control, [&](QWidget* widget) { widget->setEnabled(!disabled); });
}

void QtUiKit::SetRowCount_ListEx(Handle list, std::size_t count) {
  whenBuilt(list, [&](QWidget* widget) { setListRowCount(widget, count); });
}

void QtUiKit::SetRow_ListEx(Handle list, std::size_t row, const std::vector<Text>& cells) {
  whenBuilt(list, [&](QWidget* widget) { setListRow(widget, row, cells); });
}

void QtUiKit::activityStarted(const Text& what) {
  gate_.run([&] {
    if (statusBar_) statusBar_->start(toQString(what));
  });
}

void QtUiKit::activityEnded(bool succeeded) {
  gate_.run([&] {
    if (statusBar_) statusBar_->stop(succeeded);
  });
}

void QtUiKit::activityCancelled() {
  gate_.run([&] {
    if (statusBar_) statusBar_->stopCancelled();
  });
}

void QtUiKit::MsgBox_Ex(const Text& caption, const Text& message, const Text& buttons) {
  gate_.run([&] {
    QMessageBox box(window_.get());
    box.setWindowTitle(toQString(caption));
    box.setText(toQString(message));
    // "Yes&&No" gives two buttons. Empty pieces are skipped, and if no button is added QMessageBox
    // shows its own OK.
    for (const QString& button : toQString(buttons).split(QStringLiteral("&&"), Qt::SkipEmptyParts)) {
      box.addButton(button, QMessageBox::AcceptRole);
    }
    box.exec();
  });
}

}  // namespace pendrok::ui
