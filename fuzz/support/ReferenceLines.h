// The lines of a line file's content, found the plain way: a line ends at
// CR LF or at a lone LF, a stretch after the last line end is a line, and an
// empty content is one empty line.
#pragma once

#include <vector>

#include "platform/Text.h"

namespace pendrok::fuzz::reference {

// A line's text: bytes [begin, end) of the content, its line end excluded.
struct LineSpan {
  std::size_t begin;
  std::size_t end;
};

std::vector<LineSpan> linesOf(BytesView content);

// The line of that number, clamped to the lines there are (line 1 for
// numbers below 1, the last line for numbers beyond it).
LineSpan lineAt(BytesView content, int number);

}  // namespace pendrok::fuzz::reference
