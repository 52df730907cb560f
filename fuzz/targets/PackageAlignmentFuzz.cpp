// Input: a package's bytes. Aligning it either fails, leaving no output and
// the input as it was, or gives a package with the same entries, each with
// the same data bytes, every stored one aligned.
#include "fuzz/FuzzTargets.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ScratchDirectory.h"
#include "package/DataAlignment.h"
#include "package/PackageCopy.h"

namespace pendrok::fuzz {

// Aligns a package made of arbitrary bytes and compares the result with its input. The input file
// must be intact whatever the outcome; a failure ends the run there, while a success has both
// archives opened again and their entries compared in pairs.
void fuzzPackageAlignment(BytesView data) {
  const ScratchDirectory& scratch = ScratchDirectory::instance();
  const auto input = scratch.path() / "client.apk";
  const auto output = scratch.path() / "client.apk.aligned";
  writeRawFile(input, Bytes(data));
  // An output left by an earlier run would make the check after a failed alignment fire wrongly.
  writeRawFile(output, std::nullopt);

  const ZipOutcome outcome = alignPackage(scratch.file("client.apk"), scratch.file("client.apk.aligned"));
  check(readRawFile(input) == Bytes(data), "the input changed");
  if (!outcome.ok()) {
    check(!readRawFile(output), "a failed alignment left an output");
    return;
  }
  ZipOutcome why;
  const std::optional<ZipArchive> before = ZipArchive::open(scratch.file("client.apk"), why);
  const std::optional<ZipArchive> after = ZipArchive::open(scratch.file("client.apk.aligned"), why);
  check(before && after, "an aligned package that cannot be read again");
  check(before->entries().size() == after->entries().size(), "entries lost or added");
  check(before->comment() == after->comment(), "the comment changed");
  // The equal counts checked above let one index serve both lists, and pairing by position makes a
  // changed order of names fail too.
  for (std::size_t i = 0; i < before->entries().size(); ++i) {
    const ZipEntry& was = before->entries()[i];
    const ZipEntry& is = after->entries()[i];
    check(was.name == is.name && was.crc32 == is.crc32 && was.method == is.method &&
              was.compressedSize == is.compressedSize && was.size == is.size,
          "an entry's record changed");
    check(before->rawData(was) == after->rawData(is), "an entry's data changed");
    const std::optional<ZipLocalRecord> local = after->localRecord(is, why);
    // The offset comes from the local record, where the data really starts. If the alignment is 4,
    // an offset of 70 leaves 2 and fails, while 72 passes.
    check(local && local->dataOffset % dataAlignment(is.name, is.stored()) == 0, "an entry is not aligned");
  }
}

}  // namespace pendrok::fuzz
