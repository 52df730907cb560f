// A UTF-8 text file seen as numbered lines, for the one smali class that the
// tool addresses by line number.
//
// A line ends at CR LF or at a lone LF (smali files written by apktool use LF);
// a lone CR is ordinary content, and a replaced line keeps the line end it
// had. Lines are numbered from 1; a final stretch after the last line end is a
// line; a line end at the very end of the file does not start an empty line;
// an empty file is one empty line. Every operation that names line n acts on
// line min(n, lineCount()) (and on line 1 for n below 1).
//
// A LineFile belongs to one caller at a time and is not locked: it is opened,
// used and closed within one handler or one job.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Files.h"
#include "platform/Text.h"

namespace pendrok {

class LineFile {
 public:
  // True when the file exists and was opened for reading and writing. Nothing
  // is written through the open file (the write access refuses, at once, a
  // file that may not be written): save() replaces the file whole.
  bool open(const Text& path);
  bool isOpen() const;
  // Number of lines of the file on disk; 0 when not open.
  int lineCount();
  // That line's text without its line end, read from the file on disk (one
  // line at a time, never the whole file); empty when the file is not open.
  Text readLine(int lineNumber);
  // Reads the whole file into memory for editing; true when every byte was
  // read and the file still has the size it had when it was opened.
  bool load();
  // Replaces a line of the loaded content; true when it was replaced.
  bool replaceLine(int lineNumber, TextView newText);
  // Releases the file and writes the edited content back (atomically); true
  // on success.
  bool save();
  void close();

 private:
  struct Line {
    std::int64_t start;      // first byte of the line
    std::int64_t length;     // bytes of the line's text, line end excluded
    std::int64_t endLength;  // 0, 1 (LF) or 2 (CR LF)
  };
  using LineIndex = std::vector<Line>;
  class LineIndexer;

  // Builds the index of the file on disk on first need.
  const LineIndex* diskIndex();
  static const Line& lineAt(const LineIndex& index, int lineNumber);

  Text path_;
  platform::OpenFile file_;
  std::int64_t sizeAtOpen_ = -1;
  std::optional<LineIndex> index_;  // lines of the file on disk
  std::optional<Bytes> content_;    // the loaded, possibly edited, content
};

}  // namespace pendrok
