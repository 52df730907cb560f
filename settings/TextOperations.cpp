// Search and replacement on UTF-16 text. Every operation is a pure function of
// its arguments; a -1 from a failed search is deliberately fed on unchanged,
// which is what makes a missing anchor fall back to the start of the text.
#include "settings/TextOperations.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace pendrok {

namespace {

// Positions are computed in 64 bits so that start + count never overflows.
std::int64_t clampToText(std::int64_t position, TextView text) {
  return std::clamp<std::int64_t>(position, 0, static_cast<std::int64_t>(text.size()));
}

}  // namespace

int findText(TextView text, TextView needle, int start) {
  const auto length = static_cast<std::int64_t>(text.size());
  if (start > length) return -1;
  if (needle.empty()) return std::max(start, 0);
  const auto from = static_cast<std::size_t>(std::max(start, 0));
  if (length - static_cast<std::int64_t>(from) <= 0) return -1;
  auto found = text.find(needle, from);
  return found == TextView::npos ? -1 : static_cast<int>(found);
}

Text subText(TextView text, int start, int count) {
  const auto from = clampToText(start, text);
  const auto to = clampToText(std::int64_t{start} + count, text);
  if (to <= from) return {};
  return Text(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

Text textBetween(TextView text, TextView anchor, TextView opening, TextView closing) {
  const int anchorAt = findText(text, anchor, 0);
  const int openingAt = findText(text, opening, anchorAt);
  const int closingAt = findText(text, closing, openingAt + 1);
  return subText(text, openingAt + 1, closingAt - openingAt - 1);
}

void replaceRange(Text& text, int start, int count, TextView replacement) {
  const auto length = static_cast<std::int64_t>(text.size());
  if (start > length) return;
  const std::int64_t from = std::max(start, 0);
  const std::int64_t to = std::min(std::int64_t{start} + count, length);
  const auto removed = static_cast<std::size_t>(std::max<std::int64_t>(to - from, 0));
  text.replace(static_cast<std::size_t>(from), removed, replacement);
}

void replaceAll(Text& text, TextView oldText, TextView newText) {
  if (oldText.empty() || text.size() < oldText.size()) return;
  // Scanning the original and building the result is the same as replacing in
  // place and going on after the inserted text, without the quadratic moves.
  Text result;
  std::size_t scanned = 0;
  for (auto found = text.find(oldText); found != Text::npos;
       found = text.find(oldText, scanned)) {
    result.append(text, scanned, found - scanned);
    result.append(newText);
    scanned = found + oldText.size();
  }
  if (scanned == 0) return;
  result.append(text, scanned, Text::npos);
  text = std::move(result);
}

bool isOneOf(TextView value, std::initializer_list<TextView> names) {
  for (TextView name : names) {
    if (value == name) return true;
  }
  return false;
}

}  // namespace pendrok
