// The native window that stands for each kind of control, and the few things
// the kit does to edit boxes. Window thread only.
//
//   group box   "Button" with BS_GROUPBOX
//   label       "Static"
//   edit box    "Edit", single-line; a multi-line one (the log) is read-only,
//               wraps its lines and scrolls vertically
//   button      "Button" with BS_PUSHBUTTON
//   picture box PictureBox (made by the kit, not here)
//   list        list view in report mode, a column per title, whole rows selected
//   window      KitWindow (made by the kit, not here)
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

#include "platform/Text.h"
#include "ui/DesignData.h"

namespace pendrok::ui::win32 {

// A new control for a group box, label, edit box, button or list at `place` in
// `parent`, with the design's caption and initial state and the given font;
// null for the other kinds, or when it cannot be made.
HWND createControlWindow(const ControlDesign& design, HWND parent, RECT place, HFONT font);

// The caption or text of a window, whole.
Text windowText(HWND window);

// Adds text at the end of an edit box. A multi-line box shows the new text
// when its view was at the end before; otherwise the operator's view and
// selection stay where they were.
void appendToEditBox(HWND editBox, const Text& text);

// Puts a single-line edit box's caret after its text and scrolls it there, so
// that a value wider than the box shows its end (a path's file name).
void showTheEnd(HWND editBox);

// A list's rows: how many, and the cells of one (the list grows to hold it).
void setListRowCount(HWND list, std::size_t count);
void setListRow(HWND list, std::size_t row, const std::vector<Text>& cells);

}  // namespace pendrok::ui::win32
