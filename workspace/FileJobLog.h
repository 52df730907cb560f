// A job log kept in a file, as UTF-8 with the log's own line ends: the log of
// one variant of a batch. Callable from any thread; each message is written
// whole and flushed, so the file can be followed while the job runs.
#pragma once

#include "platform/FileTree.h"
#include "workspace/JobLog.h"

namespace pendrok {

class FileJobLog : public JobLog {
 public:
  // Creates (or empties) the file; see isOpen().
  explicit FileJobLog(const Text& path) : file_(path) {}
  bool isOpen() const { return file_.isOpen(); }

  void append(const Text& text) override;
  void appendFailure(const Text& text) override;

 private:
  platform::AppendingFile file_;
};

}  // namespace pendrok
