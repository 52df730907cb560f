// Input: file content, line number, new line text.
#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzInput.h"
#include "fuzz/support/ReferenceLines.h"
#include "fuzz/support/ReferenceUtf8.h"
#include "fuzz/support/ScratchDirectory.h"
#include "settings/LineFile.h"

namespace pendrok::fuzz {

// Writes the content to a scratch file and holds LineFile against a separate reference reading of
// the same bytes: first the line count and one line's decoded text, then the whole file after that
// line is replaced and saved. Expected values come from the bytes in memory, so the file itself is
// read back only at the end, once it has been saved and closed.
void fuzzLineFile(BytesView data) {
  FuzzInput input(data);
  const Bytes content(input.piece());
  const int lineNumber = input.number(738);
  const Text newText = input.text();

  const auto path = ScratchDirectory::instance().path() / "NdlhAPICreator.smali";
  writeRawFile(path, content);
  const int lineCount = static_cast<int>(reference::linesOf(content).size());
  const reference::LineSpan line = reference::lineAt(content, lineNumber);
  const BytesView lineBytes = BytesView(content).substr(line.begin, line.end - line.begin);

  LineFile file;
  check(file.open(ScratchDirectory::instance().file("NdlhAPICreator.smali")), "open failed");
  check(file.lineCount() == lineCount, "lineCount");
  const Text read = file.readLine(lineNumber);
  // A line is decoded over its exact bytes: well-formed bytes come back as they are.
  if (reference::isWellFormedUtf8(lineBytes)) {
    check(reference::encodeUtf8(read) == lineBytes, "readLine of a well-formed line");
  }
  check(read == reference::decodeUtf8(lineBytes), "readLine decodes unlike the model");

  check(file.load(), "load failed");
  check(file.replaceLine(lineNumber, newText), "replaceLine failed");
  check(file.save(), "save failed");
  file.close();

  // Built from the input's own bytes, with only the chosen line's span swapped, so malformed UTF-8
  // in other lines has to survive the load and save unchanged.
  Bytes expected = content;
  expected.replace(line.begin, line.end - line.begin, reference::encodeUtf8(newText));
  check(readRawFile(path) == expected, "replacing a line changed other bytes");
}

}  // namespace pendrok::fuzz
