#include "package/ResStringPool.h"

#include "package/ResChunk.h"

namespace pendrok {

using namespace res;

namespace {

constexpr std::uint32_t kSpanEnd = 0xffffffff;
// The longest string either encoding's length fields can state in their
// usual two-part form (UTF-8 pools: 15 bits for each of the two lengths).
constexpr std::size_t kLongestUtf8String = 0x7fff;

// UTF-8 as the pools hold it: every sequence of one to four bytes, each
// invalid byte read as U+FFFD; a zero byte is a character like any other.
Text decodePoolUtf8(BytesView bytes) {
  Text out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
    std::uint32_t point = length == 1 ? lead : length == 2 ? lead & 0x1f : length == 3 ? lead & 0x0f : lead & 0x07;
    bool valid = length != 0 && at + length <= bytes.size();
    for (std::size_t i = 1; valid && i < length; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if ((next & 0xc0) != 0x80) valid = false;
      point = (point << 6) | (next & 0x3f);
    }
    if (!valid || point > 0x10ffff) {
      out.push_back(u'\xfffd');
      ++at;
      continue;
    }
    if (point >= 0x10000) {
      point -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (point >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (point & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(point));
    }
    at += length;
  }
  return out;
}

Bytes encodePoolUtf8(TextView text) {
  Bytes out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t point = text[i];
    if (point >= 0xd800 && point < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 && text[i + 1] < 0xe000) {
      point = 0x10000 + ((point - 0xd800) << 10) + (text[i + 1] - 0xdc00);
      ++i;
    } else if (point >= 0xd800 && point < 0xe000) {
      point = 0xfffd;
    }
    if (point < 0x80) {
      out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
      out.push_back(static_cast<char>(0xc0 | (point >> 6)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3f)));
    } else if (point < 0x10000) {
      out.push_back(static_cast<char>(0xe0 | (point >> 12)));
      out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xf0 | (point >> 18)));
      out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3f)));
    }
  }
  return out;
}

Bytes encodePoolUtf16(TextView text) {
  Bytes out;
  out.reserve(text.size() * 2);
  for (char16_t unit : text) append16(out, unit);
  return out;
}

Text decodePoolUtf16(BytesView bytes) {
  Text out;
  out.reserve(bytes.size() / 2);
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) out.push_back(static_cast<char16_t>(read16(bytes.data() + at)));
  return out;
}

// A UTF-8 pool's length: one byte, or two with the high bit of the first set.
bool readUtf8Length(BytesView data, std::size_t& at, std::uint32_t& length) {
  if (at >= data.size()) return false;
  const auto first = static_cast<unsigned char>(data[at++]);
  if ((first & 0x80) == 0) {
    length = first;
    return true;
  }
  if (at >= data.size()) return false;
  length = ((first & 0x7fu) << 8) | static_cast<unsigned char>(data[at++]);
  return true;
}

void appendUtf8Length(Bytes& out, std::size_t length) {
  if (length > 0x7f) out.push_back(static_cast<char>(0x80 | (length >> 8)));
  out.push_back(static_cast<char>(length & 0xff));
}

// A UTF-16 pool's length: one unit, or two with the high bit of the first set.
bool readUtf16Length(BytesView data, std::size_t& at, std::uint32_t& length) {
  if (data.size() < 2 || at > data.size() - 2) return false;
  const std::uint16_t first = read16(data.data() + at);
  at += 2;
  if ((first & 0x8000) == 0) {
    length = first;
    return true;
  }
  if (data.size() < 2 || at > data.size() - 2) return false;
  length = (static_cast<std::uint32_t>(first & 0x7fff) << 16) | read16(data.data() + at);
  at += 2;
  return true;
}

void appendUtf16Length(Bytes& out, std::size_t length) {
  if (length > 0x7fff) append16(out, static_cast<std::uint16_t>(0x8000 | (length >> 16)));
  append16(out, static_cast<std::uint16_t>(length & 0xffff));
}

std::size_t utf16Length(TextView text) { return text.size(); }

}  // namespace

std::optional<ResStringPool> ResStringPool::parse(BytesView chunk, std::string& why) {
  const std::optional<ChunkHeader> header = readChunkHeader(chunk, why);
  if (!header) return std::nullopt;
  if (header->type != kStringPoolType || header->headerSize < StringPoolHeader::kSize) {
    why = "不是字符串池";
    return std::nullopt;
  }
  const BytesView bytes = chunk.substr(0, header->size);
  const StringPoolHeader fields = StringPoolHeader::read(bytes.data());
  const std::uint32_t stringCount = fields.stringCount;
  const std::uint32_t styleCount = fields.styleCount;
  ResStringPool pool;
  pool.flags_ = fields.flags;
  const std::uint32_t stringsStart = fields.stringsStart;
  const std::uint32_t stylesStart = fields.stylesStart;
  const std::uint64_t offsetsEnd = header->headerSize + 4ull * stringCount + 4ull * styleCount;
  if (offsetsEnd > bytes.size() || styleCount > stringCount) {
    why = "字符串池的条目数超出了数据块";
    return std::nullopt;
  }
  // The strings lie between their start and the styles (or the chunk's end).
  const std::uint64_t stringsEnd = styleCount > 0 ? stylesStart : bytes.size();
  if (stringCount > 0 && (stringsStart < offsetsEnd || stringsStart > stringsEnd || stringsEnd > bytes.size())) {
    why = "字符串池的字符串区不在数据块内";
    return std::nullopt;
  }
  if (styleCount > 0 && (stylesStart < offsetsEnd || stylesStart > bytes.size())) {
    why = "字符串池的样式区不在数据块内";
    return std::nullopt;
  }
  const BytesView data = stringCount > 0 ? bytes.substr(stringsStart, stringsEnd - stringsStart) : BytesView();
  pool.strings_.reserve(stringCount);
  for (std::uint32_t i = 0; i < stringCount; ++i) {
    std::size_t at = read32(bytes.data() + header->headerSize + 4ull * i);
    Entry entry;
    bool fits;
    if (pool.isUtf8()) {
      std::uint32_t byteLength = 0;
      fits = readUtf8Length(data, at, entry.utf16Length) && readUtf8Length(data, at, byteLength) &&
             at <= data.size() && byteLength < data.size() - at + 1;
      if (fits) entry.data.assign(data.substr(at, byteLength));
    } else {
      std::uint32_t length = 0;
      fits = readUtf16Length(data, at, length) && at <= data.size() && length <= (data.size() - at) / 2;
      if (fits) entry.data.assign(data.substr(at, 2ull * length));
    }
    if (!fits) {
      why = "字符串池的第 " + std::to_string(i) + " 个字符串超出了数据块";
      return std::nullopt;
    }
    pool.strings_.push_back(std::move(entry));
  }
  pool.styles_.resize(styleCount);
  const std::size_t styleOffsets = header->headerSize + 4ull * stringCount;
  for (std::uint32_t i = 0; i < styleCount; ++i) {
    std::uint64_t at = static_cast<std::uint64_t>(stylesStart) + read32(bytes.data() + styleOffsets + 4ull * i);
    for (;;) {
      if (at + 4 > bytes.size()) {
        why = "字符串池的第 " + std::to_string(i) + " 个样式超出了数据块";
        return std::nullopt;
      }
      const std::uint32_t name = read32(bytes.data() + at);
      if (name == kSpanEnd) break;
      if (at + 12 > bytes.size() || name >= stringCount) {
        why = "字符串池的第 " + std::to_string(i) + " 个样式超出了数据块";
        return std::nullopt;
      }
      pool.styles_[i].push_back(ResStringSpan{name, read32(bytes.data() + at + 4), read32(bytes.data() + at + 8)});
      at += 12;
    }
  }
  pool.original_.assign(bytes);
  return pool;
}

ResStringPool ResStringPool::empty(bool utf8) {
  ResStringPool pool;
  pool.flags_ = utf8 ? kUtf8Flag : 0;
  pool.changed_ = true;
  return pool;
}

std::optional<Text> ResStringPool::string(std::uint32_t index) const {
  if (index >= strings_.size()) return std::nullopt;
  return isUtf8() ? decodePoolUtf8(strings_[index].data) : decodePoolUtf16(strings_[index].data);
}

const std::vector<ResStringSpan>& ResStringPool::spans(std::uint32_t index) const {
  static const std::vector<ResStringSpan> none;
  return index < styles_.size() ? styles_[index] : none;
}

std::optional<std::uint32_t> ResStringPool::find(TextView value) const {
  const Bytes encoded = isUtf8() ? encodePoolUtf8(value) : encodePoolUtf16(value);
  for (std::uint32_t i = 0; i < strings_.size(); ++i) {
    if (strings_[i].data == encoded && spans(i).empty()) return i;
  }
  return std::nullopt;
}

bool ResStringPool::setString(std::uint32_t index, TextView value) {
  if (index >= strings_.size()) return false;
  Entry entry;
  entry.data = isUtf8() ? encodePoolUtf8(value) : encodePoolUtf16(value);
  entry.utf16Length = static_cast<std::uint32_t>(utf16Length(value));
  if (isUtf8() && (entry.data.size() > kLongestUtf8String || entry.utf16Length > kLongestUtf8String)) return false;
  strings_[index] = std::move(entry);
  changed_ = true;
  return true;
}

std::uint32_t ResStringPool::add(TextView value) {
  strings_.emplace_back();
  setString(static_cast<std::uint32_t>(strings_.size() - 1), value);
  flags_ &= ~kSortedFlag;
  changed_ = true;
  return static_cast<std::uint32_t>(strings_.size() - 1);
}

std::uint32_t ResStringPool::findOrAdd(TextView value) {
  if (const std::optional<std::uint32_t> found = find(value)) return *found;
  return add(value);
}

std::optional<std::uint32_t> ResStringPool::append(TextView value) {
  strings_.emplace_back();
  if (!setString(static_cast<std::uint32_t>(strings_.size() - 1), value)) {
    strings_.pop_back();
    return std::nullopt;
  }
  flags_ &= ~kSortedFlag;
  return static_cast<std::uint32_t>(strings_.size() - 1);
}

bool ResStringPool::setSpans(std::uint32_t index, std::vector<ResStringSpan> spans) {
  if (index >= strings_.size()) return false;
  if (styles_.size() <= index) styles_.resize(index + 1);
  styles_[index] = std::move(spans);
  changed_ = true;
  return true;
}

Bytes ResStringPool::write() const { return changed_ ? serialize() : original_; }

Bytes ResStringPool::serialize() const {
  Bytes strings;
  std::vector<std::uint32_t> stringOffsets;
  stringOffsets.reserve(strings_.size());
  for (const Entry& entry : strings_) {
    stringOffsets.push_back(static_cast<std::uint32_t>(strings.size()));
    if (isUtf8()) {
      appendUtf8Length(strings, entry.utf16Length);
      appendUtf8Length(strings, entry.data.size());
      strings += entry.data;
      strings.push_back('\0');
    } else {
      appendUtf16Length(strings, entry.data.size() / 2);
      strings += entry.data;
      append16(strings, 0);
    }
  }
  while (strings.size() % 4 != 0) strings.push_back('\0');

  Bytes styles;
  std::vector<std::uint32_t> styleOffsets;
  for (const std::vector<ResStringSpan>& spans : styles_) {
    styleOffsets.push_back(static_cast<std::uint32_t>(styles.size()));
    for (const ResStringSpan& span : spans) {
      append32(styles, span.name);
      append32(styles, span.firstChar);
      append32(styles, span.lastChar);
    }
    append32(styles, kSpanEnd);
  }
  if (!styles_.empty()) {
    append32(styles, kSpanEnd);
    append32(styles, kSpanEnd);
  }

  const std::uint32_t stringsStart =
      static_cast<std::uint32_t>(StringPoolHeader::kSize + 4 * (stringOffsets.size() + styleOffsets.size()));
  const std::uint32_t stylesStart = styles_.empty() ? 0 : static_cast<std::uint32_t>(stringsStart + strings.size());
  Bytes out;
  const StringPoolHeader header{static_cast<std::uint32_t>(strings_.size()), static_cast<std::uint32_t>(styles_.size()),
                                flags_, stringsStart, stylesStart};
  header.appendTo(out, static_cast<std::uint32_t>(stringsStart + strings.size() + styles.size()));
  for (std::uint32_t offset : stringOffsets) append32(out, offset);
  for (std::uint32_t offset : styleOffsets) append32(out, offset);
  out += strings;
  out += styles;
  return out;
}

}  // namespace pendrok
