// A UI kit without a screen: it keeps every control's design, text, enabled
// state and picture bytes in memory and records the message boxes and the
// activity it is told of. Tests drive the form through it (clicks and file
// drops), and a command-line front end can stream the log and print the boxes
// through its observers.
//
// Threading: all state sits behind one mutex, so every operation and helper is
// safe from any thread. Appends and message boxes are additionally serialised
// by a recursive delivery mutex that is held while the observer runs, so the
// observer sees them in exactly the order in which they land in the state; an
// observer may read the kit, and may even append (same thread), but must not
// wait for another thread that appends. Clicks, drops and creation callbacks
// are delivered with no lock held, because they call back into the kit.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "ui/ActivityIndicator.h"
#include "ui/UiKit.h"

namespace pendrok::ui {

class MemoryUiKit : public UiKit, public ActivityIndicator {
 public:
  struct MessageBox {
    Text caption;
    Text message;
    Text buttons;
  };
  using AppendObserver = std::function<void(Handle editBox, const Text& appended)>;
  using MessageBoxObserver = std::function<void(const MessageBox&)>;
  using RowObserver = std::function<void(Handle list, std::size_t row, const std::vector<Text>& cells)>;

  void CallInternalFunction_Ex(EventSink* entry) override;
  // Builds the controls, reports them in design order and returns at once.
  bool LoadControlEx(const Bin& design, const CreationCallback& onCreated) override;
  bool GetAttribute_CheckBoxEx(Handle checkBox) override;
  void SetAttribute_CheckBoxEx(Handle checkBox, bool checked) override;
  Text GetAttribute_EditBoxEx(Handle editBox) override;
  void SetAttribute_EditBoxEx(Handle editBox, const Text& text) override;
  void InsertText_EditBoxEx(Handle editBox, const Text& text) override;
  void SetAttribute_PictureBoxEx(Handle pictureBox, const Bytes& imageFileBytes) override;
  void ControlSetDisabled(Handle control, bool disabled) override;
  // Records the box and returns at once, as if the operator had confirmed it.
  void MsgBox_Ex(const Text& caption, const Text& message, const Text& buttons) override;
  void SetRowCount_ListEx(Handle list, std::size_t count) override;
  void SetRow_ListEx(Handle list, std::size_t row, const std::vector<Text>& cells) override;

  // Records the activity; see currentActivity().
  void activityStarted(const Text& what) override;
  void activityEnded(bool succeeded) override;
  void activityCancelled() override;

  // ---- for tests and front ends --------------------------------------------
  // Clicks a button as the operator would: true when the click reached the
  // registered sink (a disabled control, a non-button or an unknown handle
  // never does).
  bool click(Handle control);
  bool click(TextView name);

  // Drops a file onto a control as the operator would drag it there from a
  // file manager: the sink gets the control when it takes file drops (see
  // takesFileDrops), else 0, as for a drop anywhere else on the window.
  // `control` 0 is the window itself. True when the drop reached the sink.
  bool dropFile(Handle control, const Text& path);
  bool dropFile(TextView name, const Text& path);

  // Double-clicks a row of a list as the operator would: true when the row
  // exists and the request reached the sink.
  bool activateRow(TextView list, std::size_t row);
  // The rows a list shows, each with one cell per column.
  std::vector<std::vector<Text>> rows(TextView list) const;

  // Asks to cancel the running work as the operator would (the status bar's
  // 取消, the Escape key): true when the request reached the sink.
  bool requestCancel();

  // The activity that has started and not yet ended; nullopt when none runs.
  std::optional<Text> currentActivity() const;
  // Every activity started so far, in order.
  std::vector<Text> startedActivities() const;
  // Whether the activity that ended last succeeded; nullopt before the first end.
  std::optional<bool> lastActivitySucceeded() const;
  // Whether the activity that ended last was cancelled.
  bool lastActivityCancelled() const;

  // The handle of a design name, or 0.
  Handle handleOf(TextView name) const;
  // The design of a control as built; nullopt for an unknown handle.
  std::optional<ControlDesign> design(Handle control) const;
  // Every built control in design order.
  std::vector<ControlDesign> controls() const;
  // The native window's title from the design.
  Text windowTitle() const;

  Text text(TextView name) const;
  void setText(TextView name, const Text& text);
  bool isEnabled(TextView name) const;
  Bytes picture(TextView name) const;
  std::vector<MessageBox> messageBoxes() const;

  // Called on every append to an edit box and every message box, on the
  // calling thread, in the order the kit records them.
  void setAppendObserver(AppendObserver observer);
  void setMessageBoxObserver(MessageBoxObserver observer);
  // Called on every row a list is given, on the calling thread, once the
  // kit has recorded it.
  void setRowObserver(RowObserver observer);

 private:
  struct Control {
    ControlDesign design;
    Text text;
    bool enabled = true;
    bool checked = false;  // a check box's
    Bytes picture;
    std::vector<std::vector<Text>> rows;  // a list's
  };

  // The control of a handle, or null; the caller holds mutex_.
  Control* find(Handle handle);
  const Control* find(Handle handle) const;
  Handle handleOfLocked(TextView name) const;

  mutable std::mutex mutex_;
  std::vector<Control> controls_;  // handle h is controls_[h - 1]
  Text windowTitle_;
  EventSink* sink_ = nullptr;
  std::vector<MessageBox> messageBoxes_;
  std::optional<Text> currentActivity_;
  std::vector<Text> startedActivities_;
  std::optional<bool> lastActivitySucceeded_;
  bool lastActivityCancelled_ = false;
  AppendObserver appendObserver_;
  MessageBoxObserver messageBoxObserver_;
  RowObserver rowObserver_;

  std::recursive_mutex deliveryMutex_;
};

}  // namespace pendrok::ui
