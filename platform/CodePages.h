// Conversions between bytes and UTF-16 text.
//
// UTF-8: decoding stops at the first zero byte, every invalid sequence becomes
// U+FFFD and a leading byte-order mark is kept as U+FEFF. Encoding writes plain
// UTF-8 of every unit (a lone surrogate becomes U+FFFD); nothing is added.
//
// ANSI: the code page that the operating system calls ANSI. On Windows that is
// the active code page; on POSIX it is the converter named by the environment
// variable PENDROK_ANSI_CODEPAGE (an ICU converter name such as GBK), else the
// locale's character set, with UTF-8 standing in for the plain-ASCII "C" locale.
// Decoding stops at the first zero byte; a character the code page lacks is
// encoded as the code page's substitute character.
#pragma once

#include <memory>

#include "platform/Text.h"

namespace pendrok::platform {

Text decodeUtf8(BytesView bytes);
Bytes encodeUtf8(TextView text);

Text decodeAnsi(BytesView bytes);
Bytes encodeAnsi(TextView text);

// Name of the ANSI code page in use, for messages and tests ("UTF-8", "GBK", "936", ...).
std::string ansiCodePageName();

// Decodes a stream of ANSI bytes that arrive in chunks. A multi-byte character
// whose bytes fall into two chunks is held back at the end of one chunk and
// completed with the next, so it is never shown as two broken halves. A chunk
// ends at its first zero byte. One decoder serves one stream; it is not shared
// between threads.
class AnsiStreamDecoder {
 public:
  AnsiStreamDecoder();
  ~AnsiStreamDecoder();
  AnsiStreamDecoder(const AnsiStreamDecoder&) = delete;
  AnsiStreamDecoder& operator=(const AnsiStreamDecoder&) = delete;

  // Text of every complete character in the held-back bytes plus `chunk`.
  Text decode(BytesView chunk);
  // Text of whatever is still held back (an incomplete character becomes
  // U+FFFD); the decoder is then empty again.
  Text finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pendrok::platform
