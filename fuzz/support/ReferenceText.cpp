/*
 * Models searching, cutting and replacing text with plain loops over UTF-16 units. Positions are
 * signed, so -1 for "not found" can be passed on as a start, and each function clamps or rejects
 * what falls outside the text. textBetween builds on this by chaining findText and subText.
 */
#include "fuzz/support/ReferenceText.h"

namespace pendrok::fuzz::reference {

namespace {

// The caller must ensure that the needle fits at this position; there is no bounds check here.
bool matchesAt(TextView text, TextView needle, long long at) {
  for (std::size_t i = 0; i < needle.size(); ++i) {
    if (text[static_cast<std::size_t>(at) + i] != needle[i]) return false;
  }
  return true;
}

long long clipped(long long position, long long length) {
  if (position < 0) return 0;
  return position > length ? length : position;
}

}  // namespace

long long findText(TextView text, TextView needle, long long start) {
  const auto length = static_cast<long long>(text.size());
  if (start > length) return -1;
  // An empty needle is found even at the very end, where any other needle gives -1.
  if (needle.empty()) return start < 0 ? 0 : start;
  const long long from = start < 0 ? 0 : start;
  if (length - from <= 0) return -1;
  for (long long at = from; at <= length - static_cast<long long>(needle.size()); ++at) {
    if (matchesAt(text, needle, at)) return at;
  }
  return -1;
}

Text subText(TextView text, long long start, long long count) {
  const auto length = static_cast<long long>(text.size());
  const long long from = clipped(start, length);
  const long long to = clipped(start + count, length);
  Text result;
  for (long long at = from; at < to; ++at) result += text[static_cast<std::size_t>(at)];
  return result;
}

Text textBetween(TextView text, TextView anchor, TextView opening, TextView closing) {
  const long long anchorAt = findText(text, anchor, 0);
  // A missing anchor gives -1, which searches from the beginning. A missing opening likewise makes
  // the result start at 0, and a missing closing makes it empty.
  const long long openingAt = findText(text, opening, anchorAt);
  const long long closingAt = findText(text, closing, openingAt + 1);
  return subText(text, openingAt + 1, closingAt - openingAt - 1);
}

void replaceRange(Text& text, long long start, long long count, TextView replacement) {
  const auto length = static_cast<long long>(text.size());
  if (start > length) return;
  const long long from = start < 0 ? 0 : start;
  // A negative start uses up part of the count: start -2 with count 5 replaces units 0 to 2.
  const long long to = start + count > length ? length : start + count;
  Text result;
  for (long long at = 0; at < from; ++at) result += text[static_cast<std::size_t>(at)];
  result += replacement;
  for (long long at = to > from ? to : from; at < length; ++at) {
    result += text[static_cast<std::size_t>(at)];
  }
  text = result;
}

void replaceAll(Text& text, TextView oldText, TextView newText) {
  if (oldText.empty() || text.empty() || text.size() < oldText.size()) return;
  std::size_t at = 0;
  while (text.size() - at >= oldText.size()) {
    if (matchesAt(text, oldText, static_cast<long long>(at))) {
      text.replace(at, oldText.size(), newText);
      // Stepping over the new text keeps it from being matched again: "a" to "aa" turns "aa" into
      // "aaaa" and ends.
      at += newText.size();
    } else {
      ++at;
    }
  }
}

}  // namespace pendrok::fuzz::reference
