#include "ui/win32/ControlWindows.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/WideText.h"

namespace pendrok::ui::win32 {

using platform::win32::wide;

namespace {

struct NativeKind {
  const wchar_t* className;
  DWORD style;
  DWORD extendedStyle;
};

NativeKind nativeKind(const ControlDesign& design) {
  switch (design.kind) {
    case ControlKind::GroupBox:
      return {L"Button", BS_GROUPBOX, 0};
    case ControlKind::Label:
      return {L"Static", SS_LEFT | SS_NOPREFIX, 0};
    case ControlKind::Button:
      return {L"Button", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::CheckBox:
      return {L"Button", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case ControlKind::EditBox:
      if (design.multiline) {
        return {L"Edit", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
      }
      return {L"Edit", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::List:
      return {WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::Window:
    case ControlKind::PictureBox:
      break;
  }
  return {nullptr, 0, 0};
}

// The list's columns from its titles: the last one takes what the others
// leave of the width. A cell cut short shows its whole text as a tip.
void addListColumns(HWND list, const ControlDesign& design) {
  constexpr DWORD kStyles = LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP;
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, kStyles, kStyles);
  const std::vector<Text> titles = listColumns(design);
  constexpr int kWidths[] = {90, 110, 50};
  int used = 0;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const bool last = i + 1 == titles.size();
    // Columns from the third on share the width 50 unless they are last. A design 400 wide with
    // three titles gets 90, 110 and 400 - 200 - 24 = 176; with five titles the last would get 76
    // and is raised to 80.
    const int width = last ? std::max(80, design.width - used - 24) : kWidths[std::min<std::size_t>(i, 2)];
    used += width;
    std::wstring title(titles[i].begin(), titles[i].end());
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = width;
    column.pszText = title.data();
    SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
}

// The margins a list view keeps around a cell's text.
constexpr int kCellMargins = 16;

// The measured width leaves out the cell's margins, so they are added before comparing. In a
// column of 176, a text of 160 changes nothing and one of 200 widens it to 216. The column never
// shrinks here, so it keeps the width of the longest text it has held.
void widenColumnFor(HWND list, int column, const std::wstring& text) {
  const auto needed =
      static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
  const auto width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
  if (needed > 0 && needed + kCellMargins > width) {
    SendMessageW(list, LVM_SETCOLUMNWIDTH, column, needed + kCellMargins);
  }
}

bool isMultiline(HWND editBox) { return (GetWindowLongPtrW(editBox, GWL_STYLE) & ES_MULTILINE) != 0; }

bool viewIsAtTheEnd(HWND editBox) {
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_ALL;
  if (!GetScrollInfo(editBox, SB_VERT, &scroll) || scroll.nPage == 0) return true;
  // nMax is inclusive, so the last page starts at nMax - nPage + 1. With nMax 99 and a page of 20,
  // position 80 is the end and 79 is not. Without a usable scroll range the view counts as being
  // at the end.
  return scroll.nPos + static_cast<int>(scroll.nPage) > scroll.nMax;
}

}  // namespace

HWND createControlWindow(const ControlDesign& design, HWND parent, RECT place, HFONT font) {
  const NativeKind kind = nativeKind(design);
  if (!kind.className) return nullptr;
  DWORD style = WS_CHILD | WS_VISIBLE | kind.style;
  if (design.disabled) style |= WS_DISABLED;
  // No control id is given, so a parent has to tell its controls apart by their handles.
  HWND control = CreateWindowExW(kind.extendedStyle, kind.className, wide(design.caption), style, place.left,
                                 place.top, place.right - place.left, place.bottom - place.top, parent,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!control) return nullptr;
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The log grows without a limit; an edit box holds 30000 characters by default.
  if (design.kind == ControlKind::EditBox) SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
  if (design.kind == ControlKind::List) addListColumns(control, design);
  return control;
}

Text windowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  // The length asked for first can exceed the real one, so the count actually copied decides; a
  // failed or empty read gives an empty text.
  return platform::win32::fromWide(text.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}

void appendToEditBox(HWND editBox, const Text& text) {
  const bool multiline = isMultiline(editBox);
  // This has to be asked before the text goes in, because the append lengthens the scroll range
  // and the old position would no longer be the end.
  const bool followNewest = multiline && viewIsAtTheEnd(editBox);
  DWORD selectionStart = 0, selectionEnd = 0;
  SendMessageW(editBox, EM_GETSEL, reinterpret_cast<WPARAM>(&selectionStart),
               reinterpret_cast<LPARAM>(&selectionEnd));
  const auto firstVisibleLine = SendMessageW(editBox, EM_GETFIRSTVISIBLELINE, 0, 0);

  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(editBox));
  // An empty selection at the end turns the replacement below into an insertion, which also works
  // on a read-only box.
  SendMessageW(editBox, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(editBox, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide(text)));

  // The saved offsets still fit, since the new text lies after everything that was there.
  SendMessageW(editBox, EM_SETSEL, selectionStart, static_cast<LPARAM>(selectionEnd));
  if (!multiline) return;
  if (followNewest) {
    SendMessageW(editBox, WM_VSCROLL, SB_BOTTOM, 0);
  } else {
    const auto nowFirst = SendMessageW(editBox, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(editBox, EM_LINESCROLL, 0, firstVisibleLine - nowFirst);
  }
}

void showTheEnd(HWND editBox) {
  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(editBox));
  SendMessageW(editBox, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(editBox, EM_SCROLLCARET, 0, 0);
}

// Rows are removed from the bottom, so five rows cut to three lose indexes 4 and 3, and the rows
// that stay keep their cells. Added rows start empty.
void setListRowCount(HWND list, std::size_t count) {
  auto rows = static_cast<std::size_t>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  while (rows > count) SendMessageW(list, LVM_DELETEITEM, --rows, 0);
  for (; rows < count; ++rows) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(rows);
    item.pszText = const_cast<wchar_t*>(L"");
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

// Each column is written: a row with fewer cells than columns has the rest blanked, and surplus
// cells are ignored. Without a header the column count is 0 and no cell is set.
void setListRow(HWND list, std::size_t row, const std::vector<Text>& cells) {
  if (static_cast<std::size_t>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) <= row) setListRowCount(list, row + 1);
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  for (int column = 0; column < columns; ++column) {
    const auto index = static_cast<std::size_t>(column);
    std::wstring text;
    if (index < cells.size()) text.assign(cells[index].begin(), cells[index].end());
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text.data();
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    // The last column (a package's or a log's path) grows to its longest
    // text, so that the list scrolls to the file's name instead of cutting it.
    if (column + 1 == columns) widenColumnFor(list, column, text);
  }
}

}  // namespace pendrok::ui::win32
