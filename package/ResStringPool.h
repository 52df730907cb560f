// A string pool chunk of compiled resources: the strings of a binary XML
// file, the values, type names and key names of a resource table. A pool is
// UTF-8 or UTF-16; the first strings may carry styles (spans of the string
// that a tag such as <b> covers, the tag's name being a string of the same
// pool). The pool is read whole, its strings edited or added, and written
// back with its sizes and offsets computed afresh; a pool that was not
// changed is written back as it was read, byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace pendrok {

// One span of a styled string: the tag's name (an index into the same pool)
// and the first and last UTF-16 unit it covers.
struct ResStringSpan {
  std::uint32_t name = 0;
  std::uint32_t firstChar = 0;
  std::uint32_t lastChar = 0;
  bool operator==(const ResStringSpan&) const = default;
};

class ResStringPool {
 public:
  static constexpr std::uint32_t kSortedFlag = 0x0001;
  static constexpr std::uint32_t kUtf8Flag = 0x0100;

  // Reads the pool chunk at the start of `chunk` (only its own size is read).
  // nullopt, with the reason in `why`, when the chunk is not a string pool or
  // an offset, a length or a style lies outside it.
  static std::optional<ResStringPool> parse(BytesView chunk, std::string& why);

  // An empty pool of the given encoding.
  static ResStringPool empty(bool utf8);

  std::uint32_t size() const { return static_cast<std::uint32_t>(strings_.size()); }
  bool isUtf8() const { return (flags_ & kUtf8Flag) != 0; }
  std::uint32_t flags() const { return flags_; }

  // The string at `index` as UTF-16 text; nullopt for an index beyond the
  // pool. Invalid UTF-8 bytes read as U+FFFD.
  std::optional<Text> string(std::uint32_t index) const;
  // The spans of the string at `index`; empty when it has none.
  const std::vector<ResStringSpan>& spans(std::uint32_t index) const;
  std::uint32_t styleCount() const { return static_cast<std::uint32_t>(styles_.size()); }

  // The index of the first string equal to `value` that has no style.
  std::optional<std::uint32_t> find(TextView value) const;

  // Replaces the string at `index` (its spans stay: the caller knows whether
  // they still fit). False for an index beyond the pool.
  bool setString(std::uint32_t index, TextView value);
  // Appends a string without style; its index. A sorted pool stops being
  // marked sorted.
  std::uint32_t add(TextView value);
  // The index of an unstyled string equal to `value`, appended when there is
  // none.
  std::uint32_t findOrAdd(TextView value);
  // Appends a string without style; its index, or nullopt when the pool's
  // encoding cannot state its length (a UTF-8 pool holds at most 0x7fff).
  std::optional<std::uint32_t> append(TextView value);
  // Gives the string at `index` its spans. The pool's styles cover its first
  // strings: those between the last styled one and `index` get empty span
  // lists. False for an index beyond the pool.
  bool setSpans(std::uint32_t index, std::vector<ResStringSpan> spans);

  bool changed() const { return changed_; }

  // The pool chunk: the bytes it was read from when nothing changed, else
  // serialize().
  Bytes write() const;
  // The pool laid out afresh: header, string offsets, style offsets, the
  // strings in index order (each with its lengths and terminator, the whole
  // padded to 4 bytes), then the styles, each span list ended by all-ones,
  // and two all-ones words after the last.
  Bytes serialize() const;

 private:
  struct Entry {
    Bytes data;                      // the encoded units, without lengths or terminator
    std::uint32_t utf16Length = 0;   // UTF-8 pools: the length in UTF-16 units the pool states
  };

  std::uint32_t flags_ = 0;
  std::vector<Entry> strings_;
  std::vector<std::vector<ResStringSpan>> styles_;
  Bytes original_;
  bool changed_ = false;
};

}  // namespace pendrok
