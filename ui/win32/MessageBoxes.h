// The kit's message box: the message under the caption, modal over the main
// window, with one button per caption. Window thread; returns when the
// operator has closed it.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/Text.h"

namespace pendrok::ui::win32 {

// The button captions of "a&&b": {"a", "b"}; empty captions are left out.
std::vector<Text> buttonCaptions(const Text& buttons);

// A task dialog with the given buttons where the common controls offer one
// (version 6, which the program's manifest asks for); else a plain box with
// an OK button. No buttons at all give an OK button too.
void showMessageBox(HWND owner, const Text& caption, const Text& message, const Text& buttons);

}  // namespace pendrok::ui::win32
