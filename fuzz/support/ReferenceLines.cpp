/*
 * Splits content into byte spans in one pass, and picks a line by number from that list.
 */
#include "fuzz/support/ReferenceLines.h"

namespace pendrok::fuzz::reference {

std::vector<LineSpan> linesOf(BytesView content) {
  std::vector<LineSpan> lines;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] != '\n') continue;
    // At i == begin the previous byte belongs to no part of this line: "a\r\n\nb" gives [0,1),
    // [3,3), [4,5).
    const std::size_t end = i > begin && content[i - 1] == '\r' ? i - 1 : i;
    lines.push_back({begin, end});
    begin = i + 1;
  }
  if (begin < content.size() || lines.empty()) lines.push_back({begin, content.size()});
  return lines;
}

LineSpan lineAt(BytesView content, int number) {
  const std::vector<LineSpan> lines = linesOf(content);
  const int count = static_cast<int>(lines.size());
  // The clamp relies on linesOf returning at least one line.
  const int clamped = number < 1 ? 1 : (number > count ? count : number);
  return lines[static_cast<std::size_t>(clamped - 1)];
}

}  // namespace pendrok::fuzz::reference
