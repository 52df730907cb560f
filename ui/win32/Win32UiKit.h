// The UI kit on Win32: builds the main window from the design data with
// native controls and carries out the kit's operations on it. Below the
// design's area the main window has a status strip that shows the running job
// (ActivityIndicator), and a file dropped onto the window goes to the event
// sink with the picture box or single-line edit box under the drop point, or
// 0 elsewhere. The status strip's 取消 button and the Escape key (on any of
// the window's controls: takeKey) go to the event sink as a cancel request. A
// double-click (or Enter) on a list's row goes to it as the row's activation.
//
// Threading. The kit is made, LoadControlEx is called and the window lives on
// one thread, the window thread. Every operation may be called from any
// thread and goes through one WindowThreadGate: on the window thread it runs
// directly; from another thread it is handed to the window thread and the
// caller waits until it is done (any message loop of the window thread does
// it, including those of message boxes and file dialogs), and an exception
// thrown there is thrown again in the caller. When the main window is
// destroyed (the operator closed it) or the kit is destroyed, the gate closes:
// from then on every operation returns at once without effect, and callers
// already waiting are released, so a job that outlives the window never hangs.
// The windows and the handle table are touched only on the window thread; the
// event sink is an atomic pointer. The kit itself must outlive every thread
// that calls it: the program ends the process rather than destroy the kit
// under a running job.
#pragma once

#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "ui/ActivityIndicator.h"
#include "ui/UiKit.h"
#include "ui/win32/ActivityStatusBar.h"
#include "ui/win32/GdiplusSession.h"
#include "ui/win32/KitWindow.h"
#include "ui/win32/MainWindow.h"
#include "ui/win32/PictureBox.h"
#include "ui/win32/UiFonts.h"
#include "ui/win32/WindowThreadGate.h"

namespace pendrok::ui {

class Win32UiKit : public UiKit, public ActivityIndicator {
 public:
  struct Options {
    // LoadControlEx runs the window until it is closed. Tests turn this off to
    // build and show the window and get LoadControlEx back at once; they then
    // pump the window thread's messages themselves.
    bool runModalLoop = true;
  };
  // While the modal loop runs, an exception that escapes the event sink
  // closes the window and is thrown again by LoadControlEx, never through the
  // system's frames of the window procedure. Without the loop it is not caught.

  // Construct on the window thread; see ready().
  Win32UiKit();
  explicit Win32UiKit(Options options);
  ~Win32UiKit() override;
  Win32UiKit(const Win32UiKit&) = delete;
  Win32UiKit& operator=(const Win32UiKit&) = delete;

  // Whether the kit could be brought up: the common controls, GDI+ and the
  // window thread's gate. A kit that is not ready builds no window.
  bool ready() const;

  void CallInternalFunction_Ex(EventSink* entry) override;
  // Window thread only; false on another thread, when the kit is not ready,
  // for a design that cannot be read, when a window cannot be made, or when
  // the window has been built already (it is shown only once).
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

  // The status strip; any thread.
  void activityStarted(const Text& what) override;
  void activityEnded(bool succeeded) override;
  void activityCancelled() override;

  // Whether the window has been closed; any thread.
  bool isClosed() const { return gate_.isClosed(); }
  // Whether the calling thread is the window thread; any thread.
  bool onWindowThread() const { return gate_.onWindowThread(); }
  // Runs `operation` on the window thread through the kit's gate, as every
  // operation runs; any thread. False, without running it, once the window
  // has been closed; throws what the operation threw.
  bool runOnWindowThread(const std::function<void()>& operation) { return gate_.run(operation); }

  // ---- window thread only ----------------------------------------------------
  // The window's own keys, taken from the message loop before a message is
  // dispatched: Escape pressed on the main window or any of its controls asks
  // the event sink to cancel the running work. True when the message was taken.
  bool takeKey(const MSG& message);
  // The main window; null before LoadControlEx and once it has been destroyed.
  HWND window() const;
  // The native window of a handle; null for an unknown handle.
  HWND control(Handle handle) const;
  // The picture box of a handle; null for any other handle.
  const win32::PictureBox* pictureBox(Handle handle) const;
  // The status strip below the design's area; null before LoadControlEx.
  const win32::ActivityStatusBar* statusBar() const { return statusBar_.get(); }

 private:
  struct Control {
    HWND window;
    ControlDesign design;
    win32::PictureBox* picture = nullptr;  // for a picture box; owned by pictureBoxes_
    char16_t lastUnit = 0;                 // last unit of a multi-line box's text
  };
  // Where the controls of a container go: the native parent and the offset of
  // the container's inside in it.
  struct Placement {
    HWND parent;
    POINT origin;
  };

  bool buildWindow(const WindowDesign& design, const CreationCallback& onCreated);
  // The native window of one control; null when it cannot be made.
  HWND createControl(const ControlDesign& control, const Placement& placement,
                     win32::PictureBox*& picture);
  void runUntilClosed();
  void windowClosed();
  void buttonClicked(HWND button);
  void rowActivated(HWND list, std::size_t row);
  void fileDropped(POINT at, const Text& path);
  void cancelRequested();
  // Hands an event to the sink; see Options about exceptions.
  void deliver(const std::function<void(EventSink&)>& event);
  Control* find(Handle handle);
  const Control* find(Handle handle) const;
  void whenBuilt(Handle handle, const std::function<void(Control&)>& operation);

  Options options_;
  win32::GdiplusSession gdiplus_;  // first made, last gone: outlives every picture
  bool commonControlsReady_ = false;
  win32::UiFonts fonts_;
  win32::WindowThreadGate gate_;
  std::atomic<EventSink*> sink_{nullptr};
  bool built_ = false;
  std::exception_ptr escaped_;  // what a sink threw while the modal loop ran
  std::unique_ptr<win32::MainWindow> mainWindow_;
  std::vector<std::unique_ptr<win32::KitWindow>> kitWindows_;
  std::vector<std::unique_ptr<win32::PictureBox>> pictureBoxes_;
  std::unique_ptr<win32::ActivityStatusBar> statusBar_;
  std::vector<Control> controls_;  // handle h is controls_[h - 1]
};

}  // namespace pendrok::ui
