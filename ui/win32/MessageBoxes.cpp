/*
 * Shows a message in a task dialog with custom button captions, or in a plain box with OK alone
 * when the task dialog cannot be shown. showMessageBox splits the captions with buttonCaptions,
 * and a false result from showTaskDialog leads to the fallback. The button pressed is not
 * reported.
 */
#include "ui/win32/MessageBoxes.h"

#include <commctrl.h>

#include "platform/win32/WideText.h"

namespace pendrok::ui::win32 {

using platform::win32::wide;

namespace {

// Custom ids start above those of standard buttons, such as IDOK (1) and IDCANCEL (2).
constexpr int kFirstButtonId = 100;

using TaskDialogIndirectCall = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Looked up by name: an executable without the manifest gets version 5 of the
// common controls, which has no task dialog. The kit links the common
// controls, so they are loaded in the version the manifest chose.
TaskDialogIndirectCall taskDialogIndirect() {
  HMODULE commonControls = GetModuleHandleW(L"comctl32.dll");
  if (!commonControls) return nullptr;
  return reinterpret_cast<TaskDialogIndirectCall>(
      reinterpret_cast<void*>(GetProcAddress(commonControls, "TaskDialogIndirect")));
}

bool showTaskDialog(HWND owner, const Text& caption, const Text& message, const std::vector<Text>& captions) {
  TaskDialogIndirectCall show = taskDialogIndirect();
  if (!show) return false;
  std::vector<TASKDIALOG_BUTTON> buttons;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    buttons.push_back(TASKDIALOG_BUTTON{kFirstButtonId + static_cast<int>(i), wide(captions[i])});
  }
  TASKDIALOGCONFIG dialog{};
  dialog.cbSize = sizeof dialog;
  dialog.hwndParent = owner;
  // The cancellation flag lets Esc and the close box end the dialog even without a Cancel button.
  dialog.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  dialog.pszWindowTitle = wide(caption);
  dialog.pszContent = wide(message);
  dialog.pButtons = buttons.data();
  dialog.cButtons = static_cast<UINT>(buttons.size());
  if (buttons.empty()) dialog.dwCommonButtons = TDCBF_OK_BUTTON;
  return SUCCEEDED(show(&dialog, nullptr, nullptr, nullptr));
}

}  // namespace

// Empty pieces are dropped: "A&&B" gives A and B, "&&A&&" gives A alone, and an empty text gives
// no captions, which showTaskDialog answers with a standard OK button.
std::vector<Text> buttonCaptions(const Text& buttons) {
  std::vector<Text> captions;
  constexpr TextView kSeparator = u"&&";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = buttons.find(kSeparator, start);
    Text caption = buttons.substr(start, end == Text::npos ? Text::npos : end - start);
    if (!caption.empty()) captions.push_back(std::move(caption));
    if (end == Text::npos) return captions;
    start = end + kSeparator.size();
  }
}

void showMessageBox(HWND owner, const Text& caption, const Text& message, const Text& buttons) {
  if (showTaskDialog(owner, caption, message, buttonCaptions(buttons))) return;
  MessageBoxW(owner, wide(message), wide(caption), MB_OK);
}

}  // namespace pendrok::ui::win32
