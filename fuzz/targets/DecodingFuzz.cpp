// Input: code page (0 UTF-8, 1 GBK, 2 GB18030, 3 Big5, 4 Shift_JIS,
// 5 windows-1252), bytes, chunk sizes (one byte each), units to encode.
#include <cstdlib>

#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzInput.h"
#include "fuzz/support/ReferenceUtf8.h"
#include "platform/CodePages.h"

namespace pendrok::fuzz {

namespace {

// The order is that of the code page numbers in the input.
constexpr const char* kCodePages[] = {"UTF-8", "GBK", "GB18030", "Big5", "Shift_JIS",
                                      "windows-1252"};

bool holdsLoneSurrogate(TextView text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate counts as paired only with a low one right after it, which is then
      // skipped so that it is not taken for a lone one.
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

void checkUtf8(BytesView bytes, TextView units) {
  const Text decoded = platform::decodeUtf8(bytes);
  // The model decodes zero bytes, while the platform function is expected to stop at the first, so
  // the model gets only the bytes before it.
  check(decoded == reference::decodeUtf8(reference::beforeFirstZero(bytes)),
        "decodeUtf8 decodes unlike the model");
  check(!holdsLoneSurrogate(decoded), "decodeUtf8 made a lone surrogate");
  check(platform::encodeUtf8(units) == reference::encodeUtf8(units),
        "encodeUtf8 encodes unlike the model");
}

// The log decodes a program's output chunk by chunk; however the chunks
// fall, the text is that of the whole output.
void checkAnsiStream(BytesView bytes, BytesView chunkSizes) {
  const BytesView whole = reference::beforeFirstZero(bytes);
  platform::AnsiStreamDecoder decoder;
  Text streamed;
  BytesView rest = whole;
  for (std::size_t i = 0; !rest.empty(); ++i) {
    // Each size byte gives a chunk of 1 to 64 bytes: 0x00 gives 1, 0x3F gives 64, 0x40 gives 1
    // again. The added 1 keeps the loop moving, and once the sizes run out the rest goes in as one
    // chunk.
    const std::size_t size =
        i < chunkSizes.size() ? static_cast<unsigned char>(chunkSizes[i]) % 64 + 1 : rest.size();
    const std::size_t taken = size < rest.size() ? size : rest.size();
    streamed += decoder.decode(rest.substr(0, taken));
    rest.remove_prefix(taken);
  }
  streamed += decoder.finish();
  check(streamed == platform::decodeAnsi(whole), "decoding in chunks differs from decoding whole");
  // An incomplete sequence left over from the stream would show up before or in place of this "A".
  check(decoder.decode("A") + decoder.finish() == u"A", "a finished decoder is not empty again");
}

}  // namespace

void fuzzDecoding(BytesView data) {
  FuzzInput input(data);
  // The cast keeps a negative number from giving a negative index: -1 becomes 4294967295, and
  // modulo 6 that picks entry 3, Big5.
  const char* codePage = kCodePages[static_cast<unsigned>(input.number()) % std::size(kCodePages)];
  const BytesView bytes = input.piece();
  const BytesView chunkSizes = input.piece();
  const Text units = input.text();

  checkUtf8(bytes, units);

  ::setenv("PENDROK_ANSI_CODEPAGE", codePage, 1);
  const Text decoded = platform::decodeAnsi(bytes);
  check(decoded == platform::decodeAnsi(reference::beforeFirstZero(bytes)),
        "decodeAnsi goes on after a zero byte");
  check(!holdsLoneSurrogate(decoded), "decodeAnsi made a lone surrogate");
  checkAnsiStream(bytes, chunkSizes);
  const Bytes encoded = platform::encodeAnsi(units);
  // GB18030 needs the full four bytes for some single units.
  check(encoded.size() <= units.size() * 4, "encodeAnsi wrote more than four bytes a unit");
  // The string_view compares the characters, not the pointers.
  if (std::string_view(codePage) == "UTF-8") {
    check(decoded == platform::decodeUtf8(bytes), "the UTF-8 code page decodes unlike decodeUtf8");
    check(encoded == platform::encodeUtf8(units), "the UTF-8 code page encodes unlike encodeUtf8");
  }
}

}  // namespace pendrok::fuzz
