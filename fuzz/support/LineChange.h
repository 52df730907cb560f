// Whether an edit of a document stayed within one line.
#pragma once

#include <string_view>

namespace pendrok::fuzz {

// True when `after` is `before` with one stretch replaced that lies inside a
// single line of `before` and brings no line feed, or with one stretch
// inserted (new lines) and nothing removed. Line feeds are the unit '\n'.
template <class Unit>
bool changesOneLineOnly(std::basic_string_view<Unit> before, std::basic_string_view<Unit> after) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  const auto removed = before.substr(prefix, before.size() - prefix - suffix);
  const auto inserted = after.substr(prefix, after.size() - prefix - suffix);
  if (removed.find(Unit('\n')) != removed.npos) return false;
  return removed.empty() || inserted.find(Unit('\n')) == inserted.npos;
}

}  // namespace pendrok::fuzz
