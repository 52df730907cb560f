/*
 * Finds how much of a chunk can be decoded now: UTF-8 is judged by looking back from the end,
 * double-byte pages by walking forward, and completeCharactersLength picks the method by code
 * page.
 */
#include "platform/win32/CharacterBoundaries.h"

namespace pendrok::platform::win32 {

namespace {

// Bytes a UTF-8 sequence takes, judged by its first byte; 1 for a byte that
// cannot start a longer sequence.
std::size_t utf8SequenceLength(unsigned char first) {
  if (first < 0xC2) return 1;
  if (first < 0xE0) return 2;
  if (first < 0xF0) return 3;
  if (first < 0xF5) return 4;
  return 1;
}

}  // namespace

std::size_t completeUtf8Length(BytesView bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    // E2 82 stops at back 2, short of the 3 bytes E2 needs, so 0 is returned; with AC added, all 3
    // count.
    return back < utf8SequenceLength(byte) ? size - back : size;
  }
  // Empty input, or only continuation bytes within reach: nothing to hold back.
  return size;
}

std::size_t completeDoubleByteLength(UINT codePage, BytesView bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (!IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[at]))) {
      ++at;
    } else if (at + 1 == bytes.size()) {
      return at;
    } else {
      at += 2;
    }
  }
  return bytes.size();
}

bool isDoubleByteCodePage(UINT codePage) {
  CPINFO info{};
  // A failed query also gives false, so the caller then treats every byte as whole.
  return GetCPInfo(codePage, &info) && info.MaxCharSize == 2;
}

std::size_t completeCharactersLength(UINT codePage, BytesView bytes) {
  if (codePage == CP_UTF8) return completeUtf8Length(bytes);
  if (isDoubleByteCodePage(codePage)) return completeDoubleByteLength(codePage, bytes);
  return bytes.size();
}

}  // namespace pendrok::platform::win32
