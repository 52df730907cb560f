// The window's design: every control with its kind, caption, container,
// position, size and initial state, in design order. It lives as a text
// resource (resources/main-window.design, UTF-8, one control per line, fields
// separated by tabs) that every UI backend reads to build the window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace pendrok::ui {

// A list shows rows of cells under fixed column titles: its caption is the
// titles separated by "|".
enum class ControlKind { Window, GroupBox, Label, EditBox, Button, PictureBox, List, CheckBox };

struct ControlDesign {
  Text name;          // design name, for example u"按钮EX_签名"
  ControlKind kind = ControlKind::Label;
  Text caption;       // fixed caption; empty for edit and picture boxes
  Text container;     // name of the containing control; empty for the kit window
  int left = 0, top = 0, width = 0, height = 0;  // relative to the container
  bool disabled = false;   // starts disabled
  bool multiline = false;  // a multi-line edit box (the log)
};

struct WindowDesign {
  Text title;  // title of the native window
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<ControlDesign> controls;  // design order; the first is the kit window
};

// A list's column titles (its caption split at "|").
std::vector<Text> listColumns(const ControlDesign& list);

// Parses design text. Nullopt, with a reason in `error`, when a line is malformed,
// a kind is unknown, a name repeats or a container is not declared before use.
std::optional<WindowDesign> parseDesignData(BytesView utf8, std::string* error = nullptr);

// The design compiled into the program.
BytesView embeddedDesignData();

// The number under which the design is stored as a Windows resource.
inline constexpr int kDesignResourceId = 500;

}  // namespace pendrok::ui
