// Code-page conversions on Windows: MultiByteToWideChar and WideCharToMultiByte
// without flags, for UTF-8 (CP_UTF8) and the active ANSI code page (GetACP).
#include <windows.h>

#include <climits>
#include <string>

#include "platform/CodePages.h"
#include "platform/win32/CharacterBoundaries.h"

namespace pendrok::platform {

namespace {

// The conversion calls count in int; longer inputs are converted piece by
// piece, each piece ending on a character boundary.
constexpr std::size_t kLargestPiece = std::size_t{1} << 28;
static_assert(kLargestPiece <= INT_MAX);

BytesView untilFirstZero(BytesView bytes) {
  auto zero = bytes.find('\0');
  return zero == BytesView::npos ? bytes : bytes.substr(0, zero);
}

Text convertPiece(UINT codePage, BytesView piece) {
  const int length = static_cast<int>(piece.size());
  int needed = MultiByteToWideChar(codePage, 0, piece.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring units(static_cast<std::size_t>(needed), L'\0');
  needed = MultiByteToWideChar(codePage, 0, piece.data(), length, units.data(), needed);
  return Text(units.begin(), units.begin() + (needed > 0 ? needed : 0));
}

// Converts bytes that hold whole characters (an incomplete one at the very end
// is left to the converter).
Text toText(UINT codePage, BytesView bytes) {
  Text out;
  while (!bytes.empty()) {
    std::size_t take = bytes.size();
    if (take > kLargestPiece) {
      take = win32::completeCharactersLength(codePage, bytes.substr(0, kLargestPiece));
      if (take == 0) take = kLargestPiece;  // no boundary at all: let the converter judge
    }
    out += convertPiece(codePage, bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
  return out;
}

Bytes convertPiece(UINT codePage, TextView piece) {
  auto units = reinterpret_cast<const wchar_t*>(piece.data());
  const int length = static_cast<int>(piece.size());
  int needed = WideCharToMultiByte(codePage, 0, units, length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  Bytes out(static_cast<std::size_t>(needed), '\0');
  needed = WideCharToMultiByte(codePage, 0, units, length, out.data(), needed, nullptr, nullptr);
  out.resize(needed > 0 ? static_cast<std::size_t>(needed) : 0);
  return out;
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

Bytes toBytes(UINT codePage, TextView text) {
  Bytes out;
  while (!text.empty()) {
    std::size_t take = text.size();
    if (take > kLargestPiece) {
      take = kLargestPiece;
      if (isHighSurrogate(text[take - 1])) --take;  // keep a surrogate pair together
    }
    out += convertPiece(codePage, text.substr(0, take));
    text.remove_prefix(take);
  }
  return out;
}

}  // namespace

Text decodeUtf8(BytesView bytes) { return toText(CP_UTF8, untilFirstZero(bytes)); }
Bytes encodeUtf8(TextView text) { return toBytes(CP_UTF8, text); }

Text decodeAnsi(BytesView bytes) { return toText(CP_ACP, untilFirstZero(bytes)); }
Bytes encodeAnsi(TextView text) { return toBytes(CP_ACP, text); }

std::string ansiCodePageName() { return std::to_string(GetACP()); }

struct AnsiStreamDecoder::State {
  UINT codePage = GetACP();
  Bytes pending;  // the start of a character whose remaining bytes have not arrived
};

AnsiStreamDecoder::AnsiStreamDecoder() : state_(std::make_unique<State>()) {}
AnsiStreamDecoder::~AnsiStreamDecoder() = default;

Text AnsiStreamDecoder::decode(BytesView chunk) {
  chunk = untilFirstZero(chunk);
  if (chunk.empty()) return {};
  Bytes& pending = state_->pending;
  pending.append(chunk);
  const std::size_t complete = win32::completeCharactersLength(state_->codePage, pending);
  Text text = toText(state_->codePage, BytesView(pending).substr(0, complete));
  pending.erase(0, complete);
  return text;
}

Text AnsiStreamDecoder::finish() {
  if (state_->pending.empty()) return {};
  state_->pending.clear();
  return Text(1, u'\uFFFD');
}

}  // namespace pendrok::platform
