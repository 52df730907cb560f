// The operations through which the application uses a UI kit: the ten of the
// window's road, and two for a list of rows (the batch's variants), which no
// edit box can show as rows an operator can open one by one. A backend
// (Qt, Win32, or the in-memory one used by tests and the command line) builds
// the window from the design data and carries out these operations.
//
// Threading: every operation may be called from any thread. A backend with a
// window thread carries a call from another thread out on the window thread
// while the caller waits; once the window has been closed such calls do
// nothing and return at once (a job that outlives the window never blocks).
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/Text.h"
#include "ui/DesignData.h"

namespace pendrok::ui {

// A control as the kit reports it while the window is built; 0 is no control.
using Handle = std::uintptr_t;

// A block of bytes or text handed to the kit.
struct Bin {
  Bytes bytes;
};

// Receives what the operator does in the window, on the window's thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void onButtonClicked(Handle sender) = 0;
  // A file was dropped onto the window: `target` is the picture box or the
  // single-line edit box it was dropped onto, or 0 for anywhere else;
  // `path` is the file's full path. A kit without drag and drop never calls it.
  virtual void onFileDropped(Handle target, const Text& path) {}
  // The operator asks to cancel the work that runs: the status bar's 取消
  // button or the Escape key in the window. A kit without them never calls it.
  virtual void onCancelRequested() {}
  // The operator double-clicked (or pressed Enter on) row `row` of a list.
  virtual void onRowActivated(Handle list, std::size_t row) {}
};

// The controls to which a file dropped onto them goes (EventSink::onFileDropped):
// picture boxes and single-line edit boxes. A drop anywhere else goes to the window.
inline bool takesFileDrops(const ControlDesign& control) {
  return control.kind == ControlKind::PictureBox ||
         (control.kind == ControlKind::EditBox && !control.multiline);
}

// Called once per control in design order while the window is built.
using CreationCallback = std::function<void(Handle, const ControlDesign&)>;

class UiKit {
 public:
  virtual ~UiKit() = default;

  // Registers the object that receives the window's clicks; once, before LoadControlEx.
  virtual void CallInternalFunction_Ex(EventSink* entry) = 0;

  // Builds the window from the design block, reports every control to
  // `onCreated` in design order, shows the window and runs it; returns when it
  // has been closed (the in-memory backend returns once it is built). False
  // when the design cannot be read or the window cannot be built.
  virtual bool LoadControlEx(const Bin& design, const CreationCallback& onCreated) = 0;

  static Bin CreateBinEx(BytesView bytes) { return Bin{Bytes(bytes)}; }
  static void DeleteBinEx(Bin& block) { Bytes().swap(block.bytes); }

  // The edit box's current text.
  virtual Text GetAttribute_EditBoxEx(Handle editBox) = 0;
  // Replaces the edit box's text (or a label's: the form's mode line).
  virtual void SetAttribute_EditBoxEx(Handle editBox, const Text& text) = 0;
  // Adds text at the end of the edit box.
  virtual void InsertText_EditBoxEx(Handle editBox, const Text& text) = 0;
  // Shows the image whose file bytes are given (PNG, JPEG, ...); empty bytes clear it.
  virtual void SetAttribute_PictureBoxEx(Handle pictureBox, const Bytes& imageFileBytes) = 0;
  // Disables (true) or enables (false) a control.
  virtual void ControlSetDisabled(Handle control, bool disabled) = 0;
  // Shows a message over the main window with one button per caption in
  // `buttons` (captions separated by "&&"); returns when it has been closed.
  virtual void MsgBox_Ex(const Text& caption, const Text& message, const Text& buttons) = 0;

  // A list keeps `count` rows: rows past it go, new ones are empty.
  virtual void SetRowCount_ListEx(Handle list, std::size_t count) = 0;
  // Row `row` shows `cells`, one per column (missing ones empty); the list
  // grows to hold the row.
  virtual void SetRow_ListEx(Handle list, std::size_t row, const std::vector<Text>& cells) = 0;
};

// One filter of the open-file dialog: display name and pattern.
struct FileFilter {
  Text displayName;  // for example u"apk文件(*.apk)"
  Text pattern;      // for example u"*.apk"
};

// The open-file dialog: the chosen file's full path, or empty text when the
// operator cancels. Only an existing file in an existing directory is accepted.
class FileDialog {
 public:
  virtual ~FileDialog() = default;
  virtual Text pickFile(const Text& title, const Text& initialFile,
                        const std::vector<FileFilter>& filters,
                        const Text& initialDirectory, const Text& defaultExtension) = 0;
  // Several existing files at once; none when the operator cancels (a
  // dialog that cannot ask it answers so).
  virtual std::vector<Text> pickFiles(const Text& title, const std::vector<FileFilter>& filters) { return {}; }
  // An existing folder; empty text when the operator cancels (likewise).
  virtual Text pickFolder(const Text& title) { return {}; }
};

}  // namespace pendrok::ui
