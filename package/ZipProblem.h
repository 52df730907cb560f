// Why a package could not be read or copied: the archive features the copier
// does not handle, a damaged archive, or a file that could not be read or
// written. Every failure names one problem and, where there is one, the entry
// it was found in.
#pragma once

#include <string>
#include <string_view>

#include "platform/Text.h"

namespace pendrok {

enum class ZipProblem {
  None,
  Missing,          // there is no file at the package's path
  CannotRead,       // the package could not be opened or read
  NotAZip,          // no end-of-central-directory record at its end
  Zip64,            // zip64 records: sizes, offsets or counts beyond 32 bits
  Encrypted,        // an encrypted entry or an encrypted central directory
  SplitArchive,     // an archive spread over several disks or files
  Damaged,          // records that contradict each other or lie outside the file
  UnsafeEntryName,  // an entry's name holds a carriage return, a line feed or a NUL: signing would
                    // write a broken v1 manifest, and Android cannot open the entry
  UnknownMethod,    // an entry compressed with a method other than stored or deflate
  BadCompressedData,  // an entry's deflated data cannot be inflated
  WrongSize,        // an entry's content is not as long as the central directory says
  WrongChecksum,    // an entry's content is not the one its CRC-32 names
  TooLarge,         // the copy would need zip64 or a longer extra field
  CannotWrite,      // the copy could not be written beside the output
  CheckFailed,      // the copy, read again, is not what was written
  AddedFileUnreadable,  // a file to add as an entry could not be read
  Stopped,          // the copy was given up midway (a cancel): nothing was written at the output
};

struct ZipOutcome {
  ZipProblem problem = ZipProblem::None;
  std::string entry;  // the entry's name as the archive holds it; empty when none

  bool ok() const { return problem == ZipProblem::None; }
};

// The problem in the operator's words (Chinese), with the entry's name when
// there is one, for a log line. Control characters of the name are written
// as escapes ("\r", "\n", "\0", "\x1b"), so that the line shows them.
Text describeZipOutcome(const ZipOutcome& outcome);

// An entry's name as a log line shows it: UTF-8 decoded, its control
// characters written as escapes.
Text printableEntryName(std::string_view name);

}  // namespace pendrok
