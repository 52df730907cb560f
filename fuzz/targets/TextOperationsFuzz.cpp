// Input: text, needle, opening, closing, replacement, start, count.
#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzInput.h"
#include "fuzz/support/ReferenceText.h"
#include "settings/TextOperations.h"

namespace pendrok::fuzz {

// Runs the text operations and their reference models on the same arguments and requires equal
// results. The arguments are taken from one input in sequence, so changing the order of these
// reads changes what a saved input means.
void fuzzTextOperations(BytesView data) {
  FuzzInput input(data);
  const Text text = input.text();
  const Text needle = input.text();
  const Text opening = input.text();
  const Text closing = input.text();
  const Text replacement = input.text();
  // Neither number is fitted to the text's length here, so ranges that reach past its end are
  // compared as well.
  const int start = input.number();
  const int count = input.number();

  check(findText(text, needle, start) == reference::findText(text, needle, start), "findText");
  check(subText(text, start, count) == reference::subText(text, start, count), "subText");
  check(textBetween(text, needle, opening, closing) ==
            reference::textBetween(text, needle, opening, closing),
        "textBetween");

  Text replaced = text;
  Text expected = text;
  replaceRange(replaced, start, count, replacement);
  reference::replaceRange(expected, start, count, replacement);
  check(replaced == expected, "replaceRange");

  // Both copies start again from the input text, so a replaceAll result does not depend on the
  // range replaced before.
  replaced = text;
  expected = text;
  replaceAll(replaced, needle, replacement);
  reference::replaceAll(expected, needle, replacement);
  check(replaced == expected, "replaceAll");
}

}  // namespace pendrok::fuzz
