#include "ui/win32/Win32UiKit.h"

#include <commctrl.h>

#include <map>
#include <utility>

#include "platform/win32/WideText.h"
#include "ui/win32/ControlWindows.h"
#include "ui/win32/LogLineEnds.h"
#include "ui/win32/MessageBoxes.h"

namespace pendrok::ui {

using platform::win32::wide;

namespace {

bool initialiseCommonControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES;
  return InitCommonControlsEx(&controls) != FALSE;
}

RECT rectangleAt(POINT origin, const ControlDesign& control) {
  const LONG left = origin.x + control.left, top = origin.y + control.top;
  return RECT{left, top, left + control.width, top + control.height};
}

}  // namespace

Win32UiKit::Win32UiKit() : Win32UiKit(Options{}) {}

Win32UiKit::Win32UiKit(Options options) : options_(options), commonControlsReady_(initialiseCommonControls()) {}

Win32UiKit::~Win32UiKit() {
  // Release every waiting caller, then take the windows down before what they use.
  gate_.close();
  mainWindow_.reset();
}

bool Win32UiKit::ready() const { return gdiplus_.ready() && commonControlsReady_ && gate_.ready(); }

void Win32UiKit::CallInternalFunction_Ex(EventSink* entry) { sink_.store(entry); }

bool Win32UiKit::LoadControlEx(const Bin& design, const CreationCallback& onCreated) {
  if (!gate_.onWindowThread() || !ready() || built_) return false;
  std::optional<WindowDesign> windowDesign = parseDesignData(design.bytes);
  if (!windowDesign) return false;
  built_ = true;
  if (!buildWindow(*windowDesign, onCreated)) {
    mainWindow_.reset();
    return false;
  }
  ShowWindow(window(), SW_SHOWNORMAL);
  UpdateWindow(window());
  if (!options_.runModalLoop) return true;
  runUntilClosed();
  if (escaped_) std::rethrow_exception(std::exchange(escaped_, nullptr));
  return true;
}

bool Win32UiKit::buildWindow(const WindowDesign& design, const CreationCallback& onCreated) {
  mainWindow_ = std::make_unique<win32::MainWindow>(
      design.title, POINT{design.left, design.top},
      SIZE{design.width, design.height + win32::ActivityStatusBar::kHeight}, [this] { windowClosed(); },
      [this](POINT at, const Text& path) { fileDropped(at, path); });
  if (!window()) return false;
  statusBar_ = std::make_unique<win32::ActivityStatusBar>(
      window(), RECT{0, design.height, design.width, design.height + win32::ActivityStatusBar::kHeight},
      fonts_.text(), [this] { cancelRequested(); });

  std::map<Text, Placement> insides;  // of the containers built so far
  for (const ControlDesign& control : design.controls) {
    // The design's place of a top kit window is the main window's place on the
    // screen; inside the main window the kit window fills it.
    const Placement placement = control.container.empty()
                                    ? Placement{window(), POINT{-control.left, -control.top}}
                                    : insides.at(control.container);
    win32::PictureBox* picture = nullptr;
    HWND native = createControl(control, placement, picture);
    if (!native) return false;
    if (control.disabled) EnableWindow(native, FALSE);
    controls_.push_back(Control{native, control, picture});
    const auto handle = static_cast<Handle>(controls_.size());
    SetWindowLongPtrW(native, GWLP_ID, static_cast<LONG_PTR>(handle));
    if (control.kind == ControlKind::Window) insides.emplace(control.name, Placement{native, POINT{0, 0}});
    if (control.kind == ControlKind::GroupBox) {
      const RECT box = rectangleAt(placement.origin, control);
      insides.emplace(control.name, Placement{placement.parent, POINT{box.left, box.top}});
    }
    if (onCreated) onCreated(handle, control);
  }
  return true;
}

HWND Win32UiKit::createControl(const ControlDesign& control, const Placement& placement,
                               win32::PictureBox*& picture) {
  const RECT place = rectangleAt(placement.origin, control);
  switch (control.kind) {
    case ControlKind::Window:
      kitWindows_.push_back(std::make_unique<win32::KitWindow>(
          control.caption, placement.parent, place, fonts_.caption(), [this](HWND button) { buttonClicked(button); },
          [this](HWND list, std::size_t row) { rowActivated(list, row); }));
      return kitWindows_.back()->window();
    case ControlKind::PictureBox:
      pictureBoxes_.push_back(std::make_unique<win32::PictureBox>(placement.parent, place, 0));
      picture = pictureBoxes_.back().get();
      return picture->window();
    default:
      return win32::createControlWindow(control, placement.parent, place, fonts_.text());
  }
}

void Win32UiKit::runUntilClosed() {
  MSG message;
  while (!gate_.isClosed()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));  // for an outer loop
      break;
    }
    if (takeKey(message)) continue;
    if (window() && IsDialogMessageW(window(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32UiKit::windowClosed() {
  gate_.close();
  if (statusBar_) statusBar_->stop(true);
}

void Win32UiKit::deliver(const std::function<void(EventSink&)>& event) {
  EventSink* sink = sink_.load();
  if (!sink) return;
  if (!options_.runModalLoop) {
    event(*sink);
    return;
  }
  try {
    event(*sink);
  } catch (...) {
    escaped_ = std::current_exception();
    DestroyWindow(window());
  }
}

void Win32UiKit::buttonClicked(HWND button) {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].window != button) continue;
    const auto handle = static_cast<Handle>(i + 1);
    deliver([handle](EventSink& sink) { sink.onButtonClicked(handle); });
    return;
  }
}

void Win32UiKit::rowActivated(HWND list, std::size_t row) {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].window != list) continue;
    const auto handle = static_cast<Handle>(i + 1);
    deliver([handle, row](EventSink& sink) { sink.onRowActivated(handle, row); });
    return;
  }
}

bool Win32UiKit::takeKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE || !window()) return false;
  if (message.hwnd != window() && !IsChild(window(), message.hwnd)) return false;
  cancelRequested();
  return true;
}

void Win32UiKit::cancelRequested() {
  deliver([](EventSink& sink) { sink.onCancelRequested(); });
}

void Win32UiKit::fileDropped(POINT at, const Text& path) {
  ClientToScreen(window(), &at);
  Handle target = 0;
  for (std::size_t i = 0; i < controls_.size() && target == 0; ++i) {
    RECT place{};
    if (takesFileDrops(controls_[i].design) && GetWindowRect(controls_[i].window, &place) && PtInRect(&place, at)) {
      target = static_cast<Handle>(i + 1);
    }
  }
  deliver([&](EventSink& sink) { sink.onFileDropped(target, path); });
}

HWND Win32UiKit::window() const { return mainWindow_ ? mainWindow_->window() : nullptr; }

Win32UiKit::Control* Win32UiKit::find(Handle handle) {
  if (handle == 0 || handle > controls_.size()) return nullptr;
  return &controls_[handle - 1];
}

const Win32UiKit::Control* Win32UiKit::find(Handle handle) const {
  return const_cast<Win32UiKit*>(this)->find(handle);
}

HWND Win32UiKit::control(Handle handle) const {
  const Control* found = find(handle);
  return found ? found->window : nullptr;
}

const win32::PictureBox* Win32UiKit::pictureBox(Handle handle) const {
  const Control* found = find(handle);
  return found ? found->picture : nullptr;
}

void Win32UiKit::whenBuilt(Handle handle, const std::function<void(Control&)>& operation) {
  gate_.run([&] {
    if (Control* found = find(handle)) operation(*found);
  });
}

Text Win32UiKit::GetAttribute_EditBoxEx(Handle editBox) {
  Text text;
  whenBuilt(editBox, [&](Control& box) { text = win32::windowText(box.window); });
  return text;
}

void Win32UiKit::SetAttribute_EditBoxEx(Handle editBox, const Text& text) {
  whenBuilt(editBox, [&](Control& box) {
    const Text shown = box.design.multiline ? win32::withCrLfLineEnds(text, 0) : text;
    SetWindowTextW(box.window, wide(shown));
    if (box.design.kind == ControlKind::Label) {
      // A label draws over its parent's background: the old text goes with it.
      RECT area{};
      GetWindowRect(box.window, &area);
      MapWindowPoints(HWND_DESKTOP, GetParent(box.window), reinterpret_cast<POINT*>(&area), 2);
      InvalidateRect(GetParent(box.window), &area, TRUE);
    } else if (!box.design.multiline) {
      win32::showTheEnd(box.window);
    }
    box.lastUnit = shown.empty() ? 0 : shown.back();
  });
}

void Win32UiKit::InsertText_EditBoxEx(Handle editBox, const Text& text) {
  whenBuilt(editBox, [&](Control& box) {
    if (text.empty()) return;
    const Text shown = box.design.multiline ? win32::withCrLfLineEnds(text, box.lastUnit) : text;
    win32::appendToEditBox(box.window, shown);
    box.lastUnit = shown.back();
  });
}

void Win32UiKit::SetAttribute_PictureBoxEx(Handle pictureBox, const Bytes& imageFileBytes) {
  whenBuilt(pictureBox, [&](Control& box) {
    if (box.picture) box.picture->show(imageFileBytes);
  });
}

void Win32UiKit::ControlSetDisabled(Handle control, bool disabled) {
  whenBuilt(control, [&](Control& found) { EnableWindow(found.window, disabled ? FALSE : TRUE); });
}

void Win32UiKit::MsgBox_Ex(const Text& caption, const Text& message, const Text& buttons) {
  gate_.run([&] { win32::showMessageBox(window(), caption, message, buttons); });
}

void Win32UiKit::SetRowCount_ListEx(Handle list, std::size_t count) {
  whenBuilt(list, [&](Control& found) {
    if (found.design.kind == ControlKind::List) win32::setListRowCount(found.window, count);
  });
}

void Win32UiKit::SetRow_ListEx(Handle list, std::size_t row, const std::vector<Text>& cells) {
  whenBuilt(list, [&](Control& found) {
    if (found.design.kind == ControlKind::List) win32::setListRow(found.window, row, cells);
  });
}

void Win32UiKit::activityStarted(const Text& what) {
  gate_.run([&] {
    if (statusBar_) statusBar_->start(what);
  });
}

void Win32UiKit::activityEnded(bool succeeded) {
  gate_.run([&] {
    if (statusBar_) statusBar_->stop(succeeded);
  });
}

void Win32UiKit::activityCancelled() {
  gate_.run([&] {
    if (statusBar_) statusBar_->stopCancelled();
  });
}

}  // namespace pendrok::ui
