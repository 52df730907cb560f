// Input: encoding (0 text in memory, 1 ANSI as UTF-8, 2 ANSI as GBK, 3 UTF-8
// with its mark, 4 UTF-16 LE with its mark), document, section, key, value.
#include <cstdlib>

#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzInput.h"
#include "fuzz/support/LineChange.h"
#include "fuzz/support/ScratchDirectory.h"
#include "platform/CodePages.h"
#include "settings/IniProfile.h"

namespace pendrok::fuzz {

namespace {

// The order is that of the encoding numbers in the input, as fuzzIniProfile casts the number
// straight to a Form.
enum class Form { Memory, AnsiUtf8, AnsiGbk, Utf8WithMark, Utf16WithMark };

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

TextView trimmed(TextView text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool holdsAny(TextView text, TextView units) { return text.find_first_of(units) != TextView::npos; }

// The writer's contract: what it refuses, and nothing else.
bool isWritable(TextView section, TextView key, TextView value) {
  // The length is given because the text would otherwise end at its zero unit, and zero would no
  // longer be looked for.
  const TextView lineBreakOrZero(u"\r\n\0", 3);
  const TextView name = trimmed(key);
  // The section and key must hold more than blanks, and neither may hold the unit that ends it in
  // the file, ']' or '='. The key's first unit is tested after trimming, so " ;a" is refused too.
  // A value is refused only for line breaks and zeros; it may be empty.
  return !trimmed(section).empty() && !name.empty() && !holdsAny(section, lineBreakOrZero) &&
         !holdsAny(key, lineBreakOrZero) && !holdsAny(value, lineBreakOrZero) &&
         section.find(u']') == TextView::npos && key.find(u'=') == TextView::npos &&
         name.front() != u'[' && name.front() != u';' && name.front() != u'#';
}

// What a reader returns for a value as written: the blanks around it and one
// pair of enclosing quotes go, and it is cut to the reader's limit.
Text asRead(TextView written) {
  TextView value = trimmed(written);
  // The size test keeps a lone quote from counting as a pair. Blanks inside the quotes stay, since
  // trimming came first: the written value " a " with its quotes reads as a with both blanks.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  // The cut comes after the quotes are gone, so they do not count towards the limit.
  return Text(value.substr(0, kIniValueLimit));
}

Text unitsOfUtf16Le(BytesView bytes) {
  Text units;
  // An odd last byte is left out here; fuzzOnFile compares it separately.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Without the unsigned casts a byte such as 0xFF would be sign-extended and spoil the other
    // half of the unit.
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  return units;
}

void fuzzInMemory(TextView document, TextView section, TextView key, TextView value) {
  const Text written = iniTextWithValue(document, section, key, value);
  // The result is dropped: listing the entries just has to get through whatever text came out,
  // refused writes included.
  iniSectionEntries(written, section);
  if (!isWritable(section, key, value)) {
    check(written == document, "a refused write changed the text");
    return;
  }
  check(iniValueIn(written, section, key) == asRead(value), "the written value does not read back");
  check(changesOneLineOnly(document, TextView(written)), "a write changed another line");
}

void fuzzOnFile(Form form, BytesView content, TextView section, TextView key, TextView value) {
  Bytes before;
  if (form == Form::Utf8WithMark) before = "\xEF\xBB\xBF";
  if (form == Form::Utf16WithMark) before = "\xFF\xFE";
  before += content;
  ::setenv("PENDROK_ANSI_CODEPAGE", form == Form::AnsiGbk ? "GBK" : "UTF-8", 1);

  const auto path = ScratchDirectory::instance().path() / "profile.ini";
  writeRawFile(path, before);
  const Text pathText = ScratchDirectory::instance().file("profile.ini");
  // This read runs on the raw content before any write, and its result is dropped.
  iniReadString(pathText, section, key);
  const bool wrote = iniWriteString(pathText, section, key, value);
  const Bytes after = readRawFile(path).value_or(Bytes());

  // The bytes decide, not the form: ANSI content may itself begin with FF FE and is then judged as
  // UTF-16.
  const bool utf16 = before.starts_with("\xFF\xFE");
  const bool utf8 = before.starts_with("\xEF\xBB\xBF");
  // A text as the file's encoding carries it.
  auto carried = [utf16, utf8](TextView text) {
    return utf16  ? Text(text)
           : utf8 ? platform::decodeUtf8(platform::encodeUtf8(text))
                  : platform::decodeAnsi(platform::encodeAnsi(text));
  };
  // Names that the encoding would change could never be found again.
  if (!isWritable(section, key, value) || carried(section) != section || carried(key) != key) {
    // With UTF-8, for example, a section holding a lone surrogate would be stored with U+FFFD in
    // its place, so the write must be refused.
    check(!wrote && after == before, "a refused write changed the file");
    return;
  }
  check(wrote, "a writable entry was refused");
  // A value, unlike a name, may be altered by the encoding, so the expected text goes through the
  // encoding first and then through the reader's rules.
  check(iniReadString(pathText, section, key) == asRead(carried(value)),
        "the written value does not read back from the file");
  if (utf16) {
    const Text unitsBefore = unitsOfUtf16Le(before);
    const Text unitsAfter = unitsOfUtf16Le(after);
    // Both views start with the mark as an ordinary unit, so losing it counts as a change as well.
    check(changesOneLineOnly(TextView(unitsBefore), TextView(unitsAfter)),
          "a write changed another line of a UTF-16 file");
    check(before.size() % 2 == after.size() % 2 &&
              (before.size() % 2 == 0 || before.back() == after.back()),
          "a write lost the odd last byte of a UTF-16 file");
  } else {
    // Comparing raw bytes also covers parts of the file that do not decode.
    check(changesOneLineOnly(BytesView(before), BytesView(after)),
          "a write changed another line of the file");
  }
}

}  // namespace

void fuzzIniProfile(BytesView data) {
  FuzzInput input(data);
  // The unsigned cast keeps the remainder within 0 to 4 for negative numbers too; -1 gives 0, the
  // in-memory form.
  const auto form = static_cast<Form>(static_cast<unsigned>(input.number()) % 5);
  const BytesView document = input.piece();
  const Text section = input.text();
  const Text key = input.text();
  const Text value = input.text();
  if (form == Form::Memory) {
    // In memory the document becomes units first and may hold lone surrogates; the file forms take
    // its bytes as they are.
    fuzzInMemory(unitsOf(document), section, key, value);
  } else {
    fuzzOnFile(form, document, section, key, value);
  }
}

}  // namespace pendrok::fuzz
