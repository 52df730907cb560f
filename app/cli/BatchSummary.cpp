/*
 * Lays out batch results as text in two passes: each result first becomes a row of four strings,
 * and the widest cell of each padded column is found before any row is written. Widths are
 * terminal columns rather than bytes, so names in Chinese and in Latin letters line up. The last
 * column is neither measured nor padded, since nothing stands to its right.
 */
#include "app/cli/BatchSummary.h"

#include <array>
#include <cstdio>

#include "platform/CodePages.h"

namespace pendrok::cli {

namespace {

// East Asian wide and full-width code points: two columns on a terminal.
bool isWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string result(const VariantResult& variant) {
  // The order of the tests matters: a cancelled variant must be told apart before the plain
  // failure text is reached.
  if (variant.produced) return "ok";
  if (variant.cancelled) return variant.started ? "CANCELLED (" + variant.failedStep + ")" : "CANCELLED (not started)";
  return "FAILED (" + variant.failedStep + ")";
}

std::string whereToLook(const VariantResult& variant) {
  if (variant.produced) return variant.package;
  if (!variant.started) return "-";
  std::string text = variant.log;
  if (!variant.tree.empty()) text += ", tree kept: " + variant.tree;
  return text;
}

}  // namespace

std::size_t displayWidth(const std::string& utf8) {
  const Text text = platform::decodeUtf8(utf8);
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A pair of surrogates is one character beyond the first plane.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // U+20000 is stored as D840 DC00: 0x10000 + (0x40 << 10) + 0 gives 0x20000, which isWide
      // counts as two. The ++i steps over the low half, so the pair is counted once.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    width += isWide(c) ? 2 : 1;
  }
  return width;
}

std::string summaryTable(const std::vector<VariantResult>& results) {
  using Row = std::array<std::string, 4>;
  std::vector<Row> rows{{"variant", "result", "seconds", "package or log"}};
  for (const VariantResult& variant : results) {
    rows.push_back({variant.name, result(variant), seconds(variant.seconds), whereToLook(variant)});
  }
  std::array<std::size_t, 3> widths{};
  for (const Row& row : rows) {
    for (std::size_t column = 0; column < widths.size(); ++column) {
      widths[column] = std::max(widths[column], displayWidth(row[column]));
    }
  }
  std::string table;
  for (const Row& row : rows) {
    for (std::size_t column = 0; column < widths.size(); ++column) {
      // Under the heading "result" (6 columns), "ok" gets 6 - 2 + 2 = 6 blanks if no cell is
      // wider. The subtraction cannot wrap below zero, because the first pass took the maximum
      // over these same cells.
      table += row[column] + std::string(widths[column] - displayWidth(row[column]) + 2, ' ');
    }
    table += row[3] + "\n";
  }
  return table;
}

}  // namespace pendrok::cli
