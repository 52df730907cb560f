// Code-page conversions on POSIX, through ICU.
#include "platform/CodePages.h"

#include <langinfo.h>
#include <locale.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace pendrok::platform {

namespace {

// Text ends at its first zero byte, as a C string does: "ab\0cd" gives "ab". The result views the
// caller's bytes; nothing is copied.
BytesView untilFirstZero(BytesView bytes) {
  auto zero = bytes.find('\0');
  return zero == BytesView::npos ? bytes : bytes.substr(0, zero);
}

// An empty name, which localeCharacterSet gives when the locale cannot be opened, counts as ASCII
// too, so ansiCodePageName then settles on UTF-8.
bool isPlainAscii(const std::string& name) {
  return name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII" ||
         name == "646";
}

std::string localeCharacterSet() {
  // Reads the locale the environment asks for without setlocale, so the process's own locale stays
  // as it is.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return {};
  // Copied into a string before freelocale, because the returned name belongs to the locale
  // object.
  std::string name = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return name;
}

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openAnsiConverter() {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(ansiCodePageName().c_str(), &status));
  if (U_FAILURE(status)) {
    // ICU calls return at once when handed a failed status, so it must be cleared before UTF-8 is
    // tried in place of an unknown name. The result can still be null; callers check for that.
    status = U_ZERO_ERROR;
    converter.reset(ucnv_open("UTF-8", &status));
  }
  return converter;
}

// Converts all of `bytes`, growing the buffer as needed. With `flush` false, a character cut at
// the end stays inside the converter for the next call; with true, the input is treated as
// finished.
Text toUtf16(UConverter* converter, BytesView bytes, bool flush) {
  Text out;
  out.resize(bytes.size() + 2);
  const char* source = bytes.data();
  const char* sourceEnd = bytes.data() + bytes.size();
  std::size_t written = 0;
  for (;;) {
    // Computed afresh each round, since resize may move the buffer. `source` keeps its advance, so
    // the conversion resumes where it stopped: 10 bytes start with 12 units of room, and an
    // overflow makes that 40.
    UChar* target = reinterpret_cast<UChar*>(out.data()) + written;
    UChar* targetEnd = reinterpret_cast<UChar*>(out.data()) + out.size();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, targetEnd, &source, sourceEnd, nullptr, flush, &status);
    written = static_cast<std::size_t>(target - reinterpret_cast<UChar*>(out.data()));
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    // A failure other than overflow drops what was already converted and gives empty text.
    if (U_FAILURE(status)) written = 0;
    break;
  }
  out.resize(written);
  return out;
}

}  // namespace

Text decodeUtf8(BytesView bytes) {
  bytes = untilFirstZero(bytes);
  if (bytes.empty()) return {};
  // One unit per byte is enough: even a four-byte character becomes only two units, and a
  // malformed byte at most one U+FFFD.
  Text out(bytes.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                       &length, bytes.data(), static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr,
                       &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

Bytes encodeUtf8(TextView text) {
  if (text.empty()) return {};
  // Three bytes per unit is the worst case: a surrogate pair takes four bytes of its six, and a
  // lone surrogate becomes the three-byte U+FFFD.
  Bytes out(text.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                     reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                     0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string ansiCodePageName() {
  // The variable wins over the locale; set but empty, it counts as unset.
  if (const char* setting = std::getenv("PENDROK_ANSI_CODEPAGE"); setting && *setting) {
    return setting;
  }
  std::string name = localeCharacterSet();
  return isPlainAscii(name) ? "UTF-8" : name;
}

Text decodeAnsi(BytesView bytes) {
  bytes = untilFirstZero(bytes);
  if (bytes.empty()) return {};
  // A new converter for each call, so no partial character or shift state passes from one text to
  // the next.
  Converter converter = openAnsiConverter();
  if (!converter) return {};
  return toUtf16(converter.get(), bytes, true);
}

Bytes encodeAnsi(TextView text) {
  if (text.empty()) return {};
  Converter converter = openAnsiConverter();
  if (!converter) return {};
  Bytes out(static_cast<std::size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(),
                                                                    ucnv_getMaxCharSize(converter.get()))),
            '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()),
                                   reinterpret_cast<const UChar*>(text.data()),
                                   static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Where a UTF-8 character that the bytes' end cuts short begins: the start of
// a trailing well-formed but incomplete sequence, else the bytes' size.
std::size_t incompleteUtf8Tail(BytesView bytes) {
  const std::size_t size = bytes.size();
  std::size_t lead = size;
  // Three bytes back suffice, since a sequence of at most four bytes that is still incomplete has
  // at most three.
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    if (!isContinuation(static_cast<unsigned char>(bytes[size - back]))) {
      lead = size - back;
      break;
    }
  }
  if (lead == size) return size;
  const auto first = static_cast<unsigned char>(bytes[lead]);
  const std::size_t length = first >= 0xC2 && first <= 0xDF   ? 2
                             : first >= 0xE0 && first <= 0xEF ? 3
                             : first >= 0xF0 && first <= 0xF4 ? 4
                                                              : 0;
  // ASCII, an invalid lead or a finished character has nothing to wait for. For a chunk ending in
  // E2 82, the length is 3 with only 2 bytes present, so the lead's index is returned.
  if (length == 0 || size - lead >= length) return size;
  if (size - lead >= 2) {
    // The second byte's range is narrower after these leads (no overlong
    // forms, no surrogates, nothing beyond U+10FFFF).
    const auto second = static_cast<unsigned char>(bytes[lead + 1]);
    const unsigned char lowest = first == 0xE0 ? 0xA0 : first == 0xF0 ? 0x90 : 0x80;
    const unsigned char highest = first == 0xED ? 0x9F : first == 0xF4 ? 0x8F : 0xBF;
    // No later byte could make this valid, so it is left to the decoder to replace now instead of
    // being held back.
    if (second < lowest || second > highest) return size;
  }
  return lead;
}

}  // namespace

struct AnsiStreamDecoder::State {
  // Must be declared before `utf8`, whose initializer reads it.
  Converter converter = openAnsiConverter();
  // UTF-8, the code page of most systems, goes through the much faster
  // whole-string conversion; a character cut at a chunk's end waits here.
  bool utf8 = converter && ucnv_getType(converter.get()) == UCNV_UTF8;
  // Holds at most three bytes between calls.
  Bytes heldBack;

  Text decodeUtf8Chunk(BytesView chunk) {
    if (heldBack.empty()) {
      // The usual case: nothing waits, so the chunk is decoded where it lies.
      const std::size_t complete = incompleteUtf8Tail(chunk);
      heldBack.assign(chunk.substr(complete));
      return decodeUtf8(chunk.substr(0, complete));
    }
    // After E2 82 was held, a chunk AC 41 makes E2 82 AC 41, which decodes as the euro sign and
    // "A" and leaves nothing waiting.
    heldBack.append(chunk);
    const std::size_t complete = incompleteUtf8Tail(heldBack);
    Text text = decodeUtf8(BytesView(heldBack).substr(0, complete));
    heldBack.erase(0, complete);
    return text;
  }
};

AnsiStreamDecoder::AnsiStreamDecoder() : state_(std::make_unique<State>()) {}
// Defined here because destroying the unique_ptr needs State to be a complete type.
AnsiStreamDecoder::~AnsiStreamDecoder() = default;

Text AnsiStreamDecoder::decode(BytesView chunk) {
  // A zero byte drops the rest of this chunk only; later chunks are still decoded.
  chunk = untilFirstZero(chunk);
  if (chunk.empty() || !state_->converter) return {};
  if (state_->utf8) return state_->decodeUtf8Chunk(chunk);
  return toUtf16(state_->converter.get(), chunk, false);
}

Text AnsiStreamDecoder::finish() {
  if (!state_->converter) return {};
  if (state_->utf8) {
    // No more bytes can complete a held character, so it comes out as U+FFFD. Both branches leave
    // the decoder ready for a new stream.
    Text rest = decodeUtf8(state_->heldBack);
    state_->heldBack.clear();
    return rest;
  }
  Text rest = toUtf16(state_->converter.get(), BytesView(), true);
  ucnv_reset(state_->converter.get());
  return rest;
}

}  // namespace pendrok::platform
