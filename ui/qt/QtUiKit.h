// The UI kit on Qt Widgets: builds the main window from the design data and
// carries out the kit's operations on it. Below the design's area the native
// window has a status bar that shows the running job (ActivityIndicator), and
// a local file dropped onto the window goes to the event sink with the picture
// box or single-line edit box under the drop point, or 0 elsewhere. The status
// bar's 取消 button and the Escape key (a shortcut of the window) go to the
// event sink as a cancel request. A double-click (or Enter) on a list's row
// goes to the event sink as that row's activation.
//
// Threading. The kit is made, LoadControlEx is called and the window lives on
// the GUI thread (the thread of the QApplication). Every operation may be
// called from any thread and goes through one GuiThreadGate: on the GUI thread
// it runs directly; from another thread it is queued to the GUI thread and the
// caller waits until it is done, and an exception thrown there is thrown again
// in the caller. When the window is closed (or the kit is destroyed) the gate
// closes: from then on every operation returns at once without effect, and
// callers already waiting are released, so a job that outlives the window
// never hangs. The widgets and the handle table are touched only on the GUI
// thread; the event sink is an atomic pointer. The activity calls go through
// the same gate, so the status bar too is touched only on the GUI thread, and
// a job that ends after the window has closed never waits.
// The kit itself must outlive every thread that calls it: the program ends the
// process rather than destroy the kit under a running job.
#pragma once

#include <QEventLoop>
#include <QWidget>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "ui/ActivityIndicator.h"
#include "ui/UiKit.h"
#include "ui/qt/GuiThreadGate.h"

namespace pendrok::ui {

class ActivityStatusBar;
class TopLevelWindow;

class QtUiKit : public UiKit, public ActivityIndicator {
 public:
  struct Options {
    // LoadControlEx runs the window until it is closed. Tests turn this off to
    // build and show the window and get LoadControlEx back at once.
    bool runModalLoop = true;
  };

  // Construct on the GUI thread, after the QApplication.
  QtUiKit();
  explicit QtUiKit(Options options);
  ~QtUiKit() override;

  void CallInternalFunction_Ex(EventSink* entry) override;
  // GUI thread only; false on another thread, for a design that cannot be
  // read, or when the window has been built already (it is shown only once).
  bool LoadControlEx(const Bin& design, const CreationCallback& onCreated) override;
  Text GetAttribute_EditBoxEx(Handle editBox) override;
  void SetAttribute_EditBoxEx(Handle editBox, const Text& text) override;
  bool GetAttribute_CheckBoxEx(Handle checkBox) override;
  void SetAttribute_CheckBoxEx(Handle checkBox, bool checked) override;
  void InsertText_EditBoxEx(Handle editBox, const Text& text) override;
  void SetAttribute_PictureBoxEx(Handle pictureBox, const Bytes& imageFileBytes) override;
  void ControlSetDisabled(Handle control, bool disabled) override;
  void MsgBox_Ex(const Text& caption, const Text& message, const Text& buttons) override;
  void SetRowCount_ListEx(Handle list, std::size_t count) override;
  void SetRow_ListEx(Handle list, std::size_t row, const std::vector<Text>& cells) override;

  // The status bar; any thread.
  void activityStarted(const Text& what) override;
  void activityEnded(bool succeeded) override;
  void activityCancelled() override;

  // ---- GUI thread only ---------------------------------------------------
  // The native window; null before LoadControlEx.
  QWidget* window() const;
  // The widget of a handle; null for an unknown handle.
  QWidget* widget(Handle control) const;
  // The status bar below the design's area; null before LoadControlEx.
  ActivityStatusBar* statusBar() const { return statusBar_; }

  // Whether the window has been closed; any thread.
  bool isClosed() const { return gate_.isClosed(); }
  // Runs `operation` on the GUI thread through the kit's gate, as every
  // operation runs; any thread. False, without running it, once the window
  // has been closed; throws what the operation threw.
  bool runOnGuiThread(const std::function<void()>& operation) { return gate_.run(operation); }

 private:
  void buildWindow(const WindowDesign& design, const CreationCallback& onCreated);
  void whenBuilt(Handle control, const std::function<void(QWidget*)>& operation);
  void windowClosed();
  void fileDropped(const QPoint& at, const QString& path);
  void cancelRequested();
  // The control that takes a file dropped at `at` (window coordinates), or 0.
  Handle dropTargetAt(const QPoint& at) const;

  Options options_;
  GuiThreadGate gate_;
  std::atomic<EventSink*> sink_{nullptr};
  std::unique_ptr<TopLevelWindow> window_;
  std::vector<QWidget*> widgets_;  // handle h is widgets_[h - 1]; owned by window_
  std::map<const QWidget*, Handle> dropTargets_;  // the controls that take dropped files
  ActivityStatusBar* statusBar_ = nullptr;        // owned by window_
  QEventLoop* closedLoop_ = nullptr;  // the loop that runs the window, while it runs
};

}  // namespace pendrok::ui
