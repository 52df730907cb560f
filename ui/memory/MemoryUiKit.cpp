#include "ui/memory/MemoryUiKit.h"

namespace pendrok::ui {

// Keeps only the pointer, so the sink must live as long as events can be sent. While it is null,
// clicks, drops, row activations and cancel requests return false.
void MemoryUiKit::CallInternalFunction_Ex(EventSink* entry) {
  std::lock_guard lock(mutex_);
  sink_ = entry;
}

bool MemoryUiKit::LoadControlEx(const Bin& design, const CreationCallback& onCreated) {
  // Parsed before anything is cleared, so a design that cannot be read leaves the earlier controls
  // and title as they were.
  std::optional<WindowDesign> window = parseDesignData(design.bytes);
  if (!window) return false;
  std::vector<ControlDesign> built;
  {
    std::lock_guard lock(mutex_);
    // Handles are positions, so after a rebuild an old handle means whatever control now stands at
    // that place. Recorded message boxes and activities are kept.
    controls_.clear();
    windowTitle_ = window->title;
    for (const ControlDesign& control : window->controls) {
      // The caption becomes the starting text, so text() on an untouched button or label returns
      // its caption. Picture and rows start empty.
      controls_.push_back(Control{control, control.caption, !control.disabled, {}, {}});
    }
    built = window->controls;
  }
  // Reported without the lock: the callback may use the kit.
  for (std::size_t i = 0; i < built.size(); ++i) {
    // Index 0 is reported as handle 1, because 0 stands for no control.
    if (onCreated) onCreated(static_cast<Handle>(i + 1), built[i]);
  }
  return true;
}

// With three controls the handles 1 to 3 are valid and 4 gives null; 0 must be refused before the
// subtraction, which would wrap. The pointer is good only while mutex_ stays held, since a rebuild
// replaces the vector's elements.
MemoryUiKit::Control* MemoryUiKit::find(Handle handle) {
  if (handle == 0 || handle > controls_.size()) return nullptr;
  return &controls_[handle - 1];
}

const MemoryUiKit::Control* MemoryUiKit::find(Handle handle) const {
  return const_cast<MemoryUiKit*>(this)->find(handle);
}

// Takes no lock because mutex_ is not recursive: methods already holding it must use this and not
// handleOf(), which would lock it again. An unknown name gives 0, which find() turns into null.
Handle MemoryUiKit::handleOfLocked(TextView name) const {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].design.name == name) return static_cast<Handle>(i + 1);
  }
  return 0;
}

bool MemoryUiKit::GetAttribute_CheckBoxEx(Handle checkBox) {
  std::lock_guard lock(mutex_);
  const Control* control = find(checkBox);
  return control && control->design.kind == ControlKind::CheckBox && control->checked;
}

void MemoryUiKit::SetAttribute_CheckBoxEx(Handle checkBox, bool checked) {
  std::lock_guard lock(mutex_);
  Control* control = find(checkBox);
  if (control && control->design.kind == ControlKind::CheckBox) control->checked = checked;
}

Text MemoryUiKit::GetAttribute_EditBoxEx(Handle editBox) {
  std::lock_guard lock(mutex_);
  const Control* control = find(editBox);
  return control ? control->text : Text();
}

// Replaces the text without telling the append observer, so a front end that streams appends does
// not see it.
void MemoryUiKit::SetAttribute_EditBoxEx(Handle editBox, const Text& text) {
  std::lock_guard lock(mutex_);
  if (Control* control = find(editBox)) control->text = text;
}

void MemoryUiKit::InsertText_EditBoxEx(Handle editBox, const Text& text) {
  std::lock_guard delivery(deliveryMutex_);
  AppendObserver observer;
  {
    std::lock_guard lock(mutex_);
    Control* control = find(editBox);
    // An unknown handle ends here, so the observer hears only of text that was really stored.
    if (!control) return;
    control->text += text;
    // A copy is called, so an observer may replace itself through setAppendObserver() without
    // destroying the function that is running.
    observer = appendObserver_;
  }
  if (observer) observer(editBox, text);
}

void MemoryUiKit::SetAttribute_PictureBoxEx(Handle pictureBox, const Bytes& imageFileBytes) {
  std::lock_guard lock(mutex_);
  if (Control* control = find(pictureBox)) control->picture = imageFileBytes;
}

void MemoryUiKit::ControlSetDisabled(Handle control, bool disabled) {
  std::lock_guard lock(mutex_);
  if (Control* found = find(control)) found->enabled = !disabled;
}

void MemoryUiKit::MsgBox_Ex(const Text& caption, const Text& message, const Text& buttons) {
  std::lock_guard delivery(deliveryMutex_);
  MessageBox box{caption, message, buttons};
  MessageBoxObserver observer;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the observer runs, so messageBoxes() called from inside it already includes
    // this box.
    messageBoxes_.push_back(box);
    observer = messageBoxObserver_;
  }
  if (observer) observer(box);
}

bool MemoryUiKit::click(Handle control) {
  EventSink* sink = nullptr;
  {
    std::lock_guard lock(mutex_);
    const Control* found = find(control);
    if (!found || !found->enabled) return false;
    // A click ticks a check box, or clears it; the form reads it when it needs it.
    if (found->design.kind == ControlKind::CheckBox) {
      find(control)->checked = !found->checked;
      return true;
    }
    if (found->design.kind != ControlKind::Button) return false;
    sink = sink_;
  }
  if (!sink) return false;
  sink->onButtonClicked(control);
  return true;
}

bool MemoryUiKit::click(TextView name) { return click(handleOf(name)); }

bool MemoryUiKit::dropFile(Handle control, const Text& path) {
  EventSink* sink = nullptr;
  Handle target = 0;
  {
    std::lock_guard lock(mutex_);
    const Control* found = find(control);
    // An unknown handle or a control that takes no drops leaves the target 0, and the drop still
    // goes to the sink as one on the window.
    if (found && takesFileDrops(found->design)) target = control;
    sink = sink_;
  }
  if (!sink) return false;
  sink->onFileDropped(target, path);
  return true;
}

bool MemoryUiKit::dropFile(TextView name, const Text& path) { return dropFile(handleOf(name), path); }

void MemoryUiKit::activityStarted(const Text& what) {
  std::lock_guard lock(mutex_);
  currentActivity_ = what;
  startedActivities_.push_back(what);
}

void MemoryUiKit::activityEnded(bool succeeded) {
  std::lock_guard lock(mutex_);
  currentActivity_.reset();
  lastActivitySucceeded_ = succeeded;
  lastActivityCancelled_ = false;
}

// A cancelled activity also counts as not succeeded; only lastActivityCancelled() tells it from a
// failed one, and the next activityEnded() clears that flag.
void MemoryUiKit::activityCancelled() {
  std::lock_guard lock(mutex_);
  currentActivity_.reset();
  lastActivitySucceeded_ = false;
  lastActivityCancelled_ = true;
}

bool MemoryUiKit::lastActivityCancelled() const {
  std::lock_guard lock(mutex_);
  return lastActivityCancelled_;
}

void MemoryUiKit::SetRowCount_ListEx(Handle list, std::size_t count) {
  std::lock_guard lock(mutex_);
  Control* found = find(list);
  if (!found || found->design.kind != ControlKind::List) return;
  // New rows get one empty cell per column. SetRow_ListEx() relies on this width when it writes
  // cells by index.
  found->rows.resize(count, std::vector<Text>(listColumns(found->design).size()));
}

void MemoryUiKit::SetRow_ListEx(Handle list, std::size_t row, const std::vector<Text>& cells) {
  RowObserver observer;
  {
    std::lock_guard lock(mutex_);
    Control* found = find(list);
    if (!found || found->design.kind != ControlKind::List) return;
    const std::size_t columns = listColumns(found->design).size();
    if (found->rows.size() <= row) found->rows.resize(row + 1, std::vector<Text>(columns));
    std::vector<Text>& shown = found->rows[row];
    for (std::size_t column = 0; column < columns; ++column) {
      shown[column] = column < cells.size() ? cells[column] : Text();
    }
    observer = rowObserver_;
  }
  if (observer) observer(list, row, cells);
}

bool MemoryUiKit::activateRow(TextView list, std::size_t row) {
  EventSink* sink = nullptr;
  Handle handle = 0;
  {
    std::lock_guard lock(mutex_);
    // Name, kind and row are checked under one lock, so they all refer to the same state of the
    // list.
    handle = handleOfLocked(list);
    const Control* found = find(handle);
    if (!found || found->design.kind != ControlKind::List || row >= found->rows.size()) return false;
    sink = sink_;
  }
  if (!sink) return false;
  sink->onRowActivated(handle, row);
  return true;
}

std::vector<std::vector<Text>> MemoryUiKit::rows(TextView list) const {
  std::lock_guard lock(mutex_);
  const Control* found = find(handleOfLocked(list));
  return found ? found->rows : std::vector<std::vector<Text>>{};
}

bool MemoryUiKit::requestCancel() {
  EventSink* sink = nullptr;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
  }
  if (!sink) return false;
  sink->onCancelRequested();
  return true;
}

std::optional<bool> MemoryUiKit::lastActivitySucceeded() const {
  std::lock_guard lock(mutex_);
  return lastActivitySucceeded_;
}

std::optional<Text> MemoryUiKit::currentActivity() const {
  std::lock_guard lock(mutex_);
  return currentActivity_;
}

std::vector<Text> MemoryUiKit::startedActivities() const {
  std::lock_guard lock(mutex_);
  return startedActivities_;
}

Handle MemoryUiKit::handleOf(TextView name) const {
  std::lock_guard lock(mutex_);
  return handleOfLocked(name);
}

std::optional<ControlDesign> MemoryUiKit::design(Handle control) const {
  std::lock_guard lock(mutex_);
  const Control* found = find(control);
  if (!found) return std::nullopt;
  return found->design;
}

std::vector<ControlDesign> MemoryUiKit::controls() const {
  std::lock_guard lock(mutex_);
  std::vector<ControlDesign> designs;
  for (const Control& control : controls_) designs.push_back(control.design);
  return designs;
}

Text MemoryUiKit::windowTitle() const {
  std::lock_guard lock(mutex_);
  return windowTitle_;
}

Text MemoryUiKit::text(TextView name) const {
  std::lock_guard lock(mutex_);
  const Control* control = find(handleOfLocked(name));
  return control ? control->text : Text();
}

void MemoryUiKit::setText(TextView name, const Text& text) {
  std::lock_guard lock(mutex_);
  if (Control* control = find(handleOfLocked(name))) control->text = text;
}

// An unknown name reads as false, just like a disabled control.
bool MemoryUiKit::isEnabled(TextView name) const {
  std::lock_guard lock(mutex_);
  const Control* control = find(handleOfLocked(name));
  return control && control->enabled;
}

Bytes MemoryUiKit::picture(TextView name) const {
  std::lock_guard lock(mutex_);
  const Control* control = find(handleOfLocked(name));
  return control ? control->picture : Bytes();
}

std::vector<MemoryUiKit::MessageBox> MemoryUiKit::messageBoxes() const {
  std::lock_guard lock(mutex_);
  return messageBoxes_;
}

// An append that has already copied the old observer may still call it after this returns, so what
// it captures must stay alive until such appends are over.
void MemoryUiKit::setAppendObserver(AppendObserver observer) {
  std::lock_guard lock(mutex_);
  appendObserver_ = std::move(observer);
}

void MemoryUiKit::setMessageBoxObserver(MessageBoxObserver observer) {
  std::lock_guard lock(mutex_);
  messageBoxObserver_ = std::move(observer);
}

void MemoryUiKit::setRowObserver(RowObserver observer) {
  std::lock_guard lock(mutex_);
  rowObserver_ = std::move(observer);
}

}  // namespace pendrok::ui
