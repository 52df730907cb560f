/*
 * Lays out a four-part status bar that holds a marquee progress bar and a push button as child
 * windows, and drives them from one busy flag. start records the job and a steady-clock time and
 * sets a timer; the subclass procedure ticking receives both that timer and the button's clicks,
 * because both are sent to the bar. stop and stopCancelled go through endBusy, whose result keeps
 * them silent when no job runs. Texts live in the control itself and are read back from it. The
 * object may outlive its window, since the window's end clears the handles.
 */
#include "ui/win32/ActivityStatusBar.h"

#include <commctrl.h>

#include <string>

#include "platform/win32/WideText.h"
#include "ui/ActivityMessages.h"

namespace pendrok::ui::win32 {

namespace {

constexpr UINT kTickMilliseconds = 250;  // the seconds shown lag the clock by at most this
constexpr UINT_PTR kTicker = 1;
constexpr UINT_PTR kSubclass = 1;
constexpr int kBusyBarWidth = 120;
constexpr int kElapsedWidth = 110;
constexpr int kCancelWidth = 64;
constexpr int kCancelMargin = 2;
constexpr int kBusyBarMargin = 5;
constexpr UINT kMarqueeMilliseconds = 30;

// These values are the zero-based part indexes, so their order must match the entries of
// rightEdges.
enum Part { kMessagePart, kBusyBarPart, kElapsedPart, kCancelPart, kPartCount };

}  // namespace

ActivityStatusBar::ActivityStatusBar(HWND parent, RECT place, HFONT font, std::function<void()> onCancel)
    : onCancel_(std::move(onCancel)) {
  const int width = place.right - place.left;
  // The two CCS styles keep the bar at the given place; without them a status bar docks itself and
  // chooses its own size.
  bar_ = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE,
                         place.left, place.top, width, place.bottom - place.top, parent, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
  if (!bar_) return;
  SendMessageW(bar_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Each entry is a right edge in the bar's client coordinates, and -1 runs the last part to the
  // bar's end. A width of 800 gives 506, 626, 736 and -1.
  int rightEdges[kPartCount] = {width - kBusyBarWidth - kElapsedWidth - kCancelWidth,
                                width - kElapsedWidth - kCancelWidth, width - kCancelWidth, -1};
  SendMessageW(bar_, SB_SETPARTS, kPartCount, reinterpret_cast<LPARAM>(rightEdges));
  setPart(kMessagePart, readyMessage());

  RECT slot{};
  SendMessageW(bar_, SB_GETRECT, kBusyBarPart, reinterpret_cast<LPARAM>(&slot));
  InflateRect(&slot, -kBusyBarMargin, -kBusyBarMargin);
  busyBar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | PBS_MARQUEE, slot.left, slot.top,
                             slot.right - slot.left, slot.bottom - slot.top, bar_, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  RECT buttonSlot{};
  SendMessageW(bar_, SB_GETRECT, kCancelPart, reinterpret_cast<LPARAM>(&buttonSlot));
  InflateRect(&buttonSlot, -kCancelMargin, -kCancelMargin);
  // Its clicks come to the bar (its parent), where the subclass takes them.
  cancelButton_ =
      CreateWindowExW(0, L"BUTTON", platform::win32::wide(cancelCaption()), WS_CHILD | BS_PUSHBUTTON, buttonSlot.left,
                      buttonSlot.top, buttonSlot.right - buttonSlot.left, buttonSlot.bottom - buttonSlot.top, bar_,
                      nullptr, GetModuleHandleW(nullptr), nullptr);
  if (cancelButton_) SendMessageW(cancelButton_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The subclass keeps a raw pointer to this object, so the object must stay at its address until
  // the subclass is removed.
  SetWindowSubclass(bar_, ticking, kSubclass, reinterpret_cast<DWORD_PTR>(this));
}

// The window is not destroyed here; only the timer and the subclass go, so that no later message
// reaches a dead object.
ActivityStatusBar::~ActivityStatusBar() {
  if (bar_ && IsWindow(bar_)) {
    KillTimer(bar_, kTicker);
    RemoveWindowSubclass(bar_, ticking, kSubclass);
  }
}

// A call while a job runs restarts the clock under the new name, and SetTimer replaces the timer
// of the same id.
void ActivityStatusBar::start(const Text& what) {
  if (!bar_) return;
  what_ = what;
  busy_ = true;
  started_ = std::chrono::steady_clock::now();
  setPart(kMessagePart, runningMessage(what));
  showElapsed();
  ShowWindow(busyBar_, SW_SHOW);
  SendMessageW(busyBar_, PBM_SETMARQUEE, TRUE, kMarqueeMilliseconds);
  ShowWindow(cancelButton_, SW_SHOW);
  SetTimer(bar_, kTicker, kTickMilliseconds, nullptr);
}

// Past this check bar_ is not null: start sets the flag only with a bar, and WM_NCDESTROY clears
// it.
bool ActivityStatusBar::endBusy() {
  if (!busy_) return false;
  busy_ = false;
  KillTimer(bar_, kTicker);
  SendMessageW(busyBar_, PBM_SETMARQUEE, FALSE, 0);
  ShowWindow(busyBar_, SW_HIDE);
  ShowWindow(cancelButton_, SW_HIDE);
  setPart(kElapsedPart, u"");
  return true;
}

void ActivityStatusBar::stop(bool succeeded) {
  if (endBusy()) setPart(kMessagePart, finishedMessage(what_, elapsedSeconds(), succeeded));
}

void ActivityStatusBar::stopCancelled() {
  if (endBusy()) setPart(kMessagePart, cancelledMessage(what_));
}

// Fractions are cut, so 2.9 seconds reads as 2, and the steady clock ignores changes to the system
// time.
long long ActivityStatusBar::elapsedSeconds() const {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count();
}

void ActivityStatusBar::showElapsed() { setPart(kElapsedPart, elapsedMessage(elapsedSeconds())); }

void ActivityStatusBar::setPart(int part, const Text& text) {
  SendMessageW(bar_, SB_SETTEXTW, part, reinterpret_cast<LPARAM>(platform::win32::wide(text)));
}

Text ActivityStatusBar::part(int part) const {
  if (!bar_) return {};
  // The low word is the length without the terminator; the high word holds the drawing type and
  // must be dropped.
  const auto length = LOWORD(SendMessageW(bar_, SB_GETTEXTLENGTHW, part, 0));
  std::wstring text(length + 1u, L'\0');
  SendMessageW(bar_, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()));
  return platform::win32::fromWide(text.c_str());
}

Text ActivityStatusBar::message() const { return part(kMessagePart); }

Text ActivityStatusBar::elapsedText() const { return part(kElapsedPart); }

LRESULT CALLBACK ActivityStatusBar::ticking(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR self) {
  if (message == WM_TIMER && wParam == kTicker) {
    reinterpret_cast<ActivityStatusBar*>(self)->showElapsed();
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    auto* bar = reinterpret_cast<ActivityStatusBar*>(self);
    if (reinterpret_cast<HWND>(lParam) == bar->cancelButton_ && bar->onCancel_) bar->onCancel_();
    return 0;
  }
  // This is the window's last message, so the subclass is removed here and the message still
  // passes on below.
  if (message == WM_NCDESTROY) {
    auto* bar = reinterpret_cast<ActivityStatusBar*>(self);
    RemoveWindowSubclass(window, ticking, kSubclass);
    bar->bar_ = nullptr;
    bar->busyBar_ = nullptr;
    bar->cancelButton_ = nullptr;
    bar->busy_ = false;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace pendrok::ui::win32
