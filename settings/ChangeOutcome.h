// What one setting change did to the project. The change functions never log
// and never show anything; the front ends turn an outcome into what the
// operator sees (a log line, a message box, an exit status).
#pragma once

#include "platform/Text.h"

namespace pendrok {

enum class ChangeStatus {
  Changed,          // the project now holds the new value
  NothingToChange,  // nothing was asked (an empty version): nothing happened
  MissingFile,      // a file the change reads, or the file it copies, is missing or unreadable
  AnchorNotFound,   // the file is there, but not the text or line the change rewrites
  RefusedValue,     // the new value cannot be written without damaging the file
  WriteFailed,      // the new content could not be written; the old file is whole
};

// What stood in the way of a change that failed, as the operator is told it;
// `subject` in ChangeOutcome names the file or the value it concerns.
enum class ChangeCause {
  Unknown,            // nothing more is known than the status
  FileMissing,        // the file is missing
  FileUnreadable,     // the file is there but cannot be opened (a directory, a protected file)
  FileNotWritten,     // the file could not be written
  LabelMissing,       // the manifest gives <application> no label
  NameNotDefined,     // the label names a string nothing defines (subject: where it was looked for)
  PackageMissing,     // the manifest has no package attribute
  RenameLineMissing,  // apktool's description has no renameManifestPackage line
  NotAPackageName,    // the value is no package name
  EmptyName,          // an empty name, which would leave the launcher showing none
  LineBreak,          // the value holds a line break (or a zero) that the file cannot carry
  LineMissing,        // the class has no line at the SDK domain's place
  OldValueMissing,    // the file does not hold the value the change replaces
  PictureMissing,     // the client has no picture of the resource (subject: where it was looked for)
  NotAPicture,        // the chosen file is no PNG, JPEG or WebP picture
};

struct ChangeOutcome {
  ChangeOutcome(ChangeStatus status = ChangeStatus::Changed, ChangeCause cause = ChangeCause::Unknown,
                Text subject = {})
      : status(status), cause(cause), subject(std::move(subject)) {}

  ChangeStatus status = ChangeStatus::Changed;
  ChangeCause cause = ChangeCause::Unknown;  // for a failure
  Text subject;                              // the file or value the cause names

  bool changed() const { return status == ChangeStatus::Changed; }
  // Whether the operator must be told of a failure.
  bool failed() const { return status != ChangeStatus::Changed && status != ChangeStatus::NothingToChange; }

  friend bool operator==(const ChangeOutcome&, const ChangeOutcome&) = default;
};

inline const ChangeOutcome kChanged{ChangeStatus::Changed};
inline const ChangeOutcome kNothingToChange{ChangeStatus::NothingToChange};

// The failures, each with its cause.
inline ChangeOutcome missingFile(Text path) {
  return {ChangeStatus::MissingFile, ChangeCause::FileMissing, std::move(path)};
}
inline ChangeOutcome unreadableFile(Text path) {
  return {ChangeStatus::MissingFile, ChangeCause::FileUnreadable, std::move(path)};
}
inline ChangeOutcome writeFailed(Text path) {
  return {ChangeStatus::WriteFailed, ChangeCause::FileNotWritten, std::move(path)};
}
inline ChangeOutcome anchorNotFound(ChangeCause cause, Text subject) {
  return {ChangeStatus::AnchorNotFound, cause, std::move(subject)};
}
inline ChangeOutcome refusedValue(ChangeCause cause, Text subject) {
  return {ChangeStatus::RefusedValue, cause, std::move(subject)};
}

}  // namespace pendrok
