// What one setting change did to the project. The change functions never log
// and never show anything; the front ends turn an outcome into what the
// operator sees (a log line, a message box, an exit status).
#pragma once

namespace pendrok {

enum class ChangeStatus {
  Changed,          // the project now holds the new value
  NothingToChange,  // nothing was asked (an empty version): nothing happened
  MissingFile,      // a file the change reads, or the file it copies, is missing or unreadable
  AnchorNotFound,   // the file is there, but not the text or line the change rewrites
  RefusedValue,     // the new value cannot be written without damaging the file
  WriteFailed,      // the new content could not be written; the old file is whole
};

struct ChangeOutcome {
  ChangeStatus status = ChangeStatus::Changed;

  bool changed() const { return status == ChangeStatus::Changed; }
  // Whether the operator must be told of a failure.
  bool failed() const { return status != ChangeStatus::Changed && status != ChangeStatus::NothingToChange; }

  friend bool operator==(const ChangeOutcome&, const ChangeOutcome&) = default;
};

inline constexpr ChangeOutcome kChanged{ChangeStatus::Changed};

}  // namespace pendrok
