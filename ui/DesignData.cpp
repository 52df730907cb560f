// Reading the window design text. The format (see resources/main-window.design):
// '#' starts a comment line, blank lines are skipped, the first other line is
//   title <TAB> window title <TAB> left <TAB> top <TAB> width <TAB> height
// and every further line is one control:
//   name, kind, caption, container, left, top, width, height[, flags]
// separated by tabs, flags being a comma-separated list of "disabled" and
// "multiline". The reader is strict: anything it does not understand is an
// error, so a damaged design never builds a half-right window.
#include "ui/DesignData.h"

#include <charconv>
#include <map>
#include <set>
#include <string_view>

#include "platform/CodePages.h"

namespace pendrok::ui {

namespace {

std::vector<std::string_view> splitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

bool parseInt(std::string_view field, int& value) {
  if (field.empty()) return false;
  auto [end, status] = std::from_chars(field.data(), field.data() + field.size(), value);
  return status == std::errc() && end == field.data() + field.size();
}

const std::map<std::string_view, ControlKind>& kindsByName() {
  static const std::map<std::string_view, ControlKind> kinds = {
      {"window", ControlKind::Window},   {"groupbox", ControlKind::GroupBox},
      {"label", ControlKind::Label},     {"editbox", ControlKind::EditBox},
      {"button", ControlKind::Button},   {"picturebox", ControlKind::PictureBox}, {"list", ControlKind::List},
      {"checkbox", ControlKind::CheckBox},
  };
  return kinds;
}

bool canContain(ControlKind kind) {
  return kind == ControlKind::Window || kind == ControlKind::GroupBox;
}

// Reads the four geometry fields that start at `fields[first]`.
bool parseGeometry(const std::vector<std::string_view>& fields, std::size_t first, int& left,
                   int& top, int& width, int& height) {
  return parseInt(fields[first], left) && parseInt(fields[first + 1], top) &&
         parseInt(fields[first + 2], width) && parseInt(fields[first + 3], height) &&
         width >= 0 && height >= 0;
}

class DesignReader {
 public:
  std::optional<WindowDesign> read(BytesView utf8) {
    int lineNumber = 0;
    bool titleSeen = false;
    for (std::string_view line : splitOn(utf8, '\n')) {
      ++lineNumber;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty() || line.front() == '#') continue;
      std::vector<std::string_view> fields = splitOn(line, '\t');
      bool ok = titleSeen ? readControl(fields) : readTitle(fields);
      if (!ok) return fail(lineNumber);
      titleSeen = true;
    }
    if (!titleSeen) return failAtEnd("no title line");
    if (design_.controls.empty()) return failAtEnd("no controls");
    return std::move(design_);
  }

  const std::string& error() const { return error_; }

 private:
  bool readTitle(const std::vector<std::string_view>& fields) {
    if (fields.size() != 6 || fields[0] != "title") return reject("expected the title line");
    design_.title = platform::decodeUtf8(fields[1]);
    if (!parseGeometry(fields, 2, design_.left, design_.top, design_.width, design_.height)) {
      return reject("bad window geometry");
    }
    return true;
  }

  bool readControl(const std::vector<std::string_view>& fields) {
    if (fields.size() != 8 && fields.size() != 9) return reject("expected 8 or 9 tab-separated fields");
    ControlDesign control;
    control.name = platform::decodeUtf8(fields[0]);
    if (control.name.empty()) return reject("empty control name");
    if (kinds_.contains(control.name)) return reject("repeated control name");
    auto kind = kindsByName().find(fields[1]);
    if (kind == kindsByName().end()) return reject("unknown kind");
    control.kind = kind->second;
    control.caption = platform::decodeUtf8(fields[2]);
    control.container = platform::decodeUtf8(fields[3]);
    if (!checkContainer(control)) return false;
    if (!parseGeometry(fields, 4, control.left, control.top, control.width, control.height)) {
      return reject("bad geometry");
    }
    if (fields.size() == 9 && !readFlags(fields[8], control)) return false;
    kinds_.emplace(control.name, control.kind);
    design_.controls.push_back(std::move(control));
    return true;
  }

  bool checkContainer(const ControlDesign& control) {
    bool first = design_.controls.empty();
    if (control.kind == ControlKind::Window) {
      if (!first || !control.container.empty()) return reject("the kit window must come first, in no container");
      return true;
    }
    if (first) return reject("the first control must be the kit window");
    auto container = kinds_.find(control.container);
    if (container == kinds_.end()) return reject("container not declared before use");
    if (!canContain(container->second)) return reject("container is neither a window nor a group box");
    return true;
  }

  bool readFlags(std::string_view flags, ControlDesign& control) {
    if (flags.empty()) return true;
    std::set<std::string_view> seen;
    for (std::string_view flag : splitOn(flags, ',')) {
      if (!seen.insert(flag).second) return reject("repeated flag");
      if (flag == "disabled") {
        control.disabled = true;
      } else if (flag == "multiline" && control.kind == ControlKind::EditBox) {
        control.multiline = true;
      } else {
        return reject("unknown flag");
      }
    }
    return true;
  }

  bool reject(std::string reason) {
    error_ = std::move(reason);
    return false;
  }

  std::nullopt_t fail(int lineNumber) {
    error_ = "line " + std::to_string(lineNumber) + ": " + error_;
    return std::nullopt;
  }

  std::nullopt_t failAtEnd(const std::string& reason) {
    error_ = "end of design: " + reason;
    return std::nullopt;
  }

  WindowDesign design_;
  std::map<Text, ControlKind> kinds_;
  std::string error_;
};

}  // namespace

std::optional<WindowDesign> parseDesignData(BytesView utf8, std::string* error) {
  DesignReader reader;
  std::optional<WindowDesign> design = reader.read(utf8);
  if (!design && error) *error = reader.error();
  return design;
}

std::vector<Text> listColumns(const ControlDesign& list) {
  std::vector<Text> columns;
  std::size_t start = 0;
  for (std::size_t bar = list.caption.find(u'|'); bar != Text::npos; bar = list.caption.find(u'|', start)) {
    columns.push_back(list.caption.substr(start, bar - start));
    start = bar + 1;
  }
  columns.push_back(list.caption.substr(start));
  return columns;
}

}  // namespace pendrok::ui
