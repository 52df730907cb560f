#include "road/WriteFailure.h"

#include <algorithm>

#include "platform/CodePages.h"
#include "platform/PathText.h"

namespace pendrok {

bool isWriteFailure(const ZipOutcome& outcome) {
  return outcome.problem == ZipProblem::CannotWrite || outcome.problem == ZipProblem::CheckFailed;
}

void logWriteFailure(JobLog& log, const Text& path, const ZipOutcome& outcome) {
  Text line = u"\r\n无法写入 " + path;
  if (outcome.problem == ZipProblem::CheckFailed) line += u"（写入后读回的内容与写入的不符）";
  log.appendFailure(line + u"\r\n");
}

Text extractionTarget(const ProjectLayout& project, const ZipOutcome& outcome) {
  if (outcome.entry.empty()) return project.projectDirectory();
  Text path = project.projectDirectory() + platform::kPathSeparator + platform::decodeUtf8(outcome.entry);
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(project.projectDirectory().size()), path.end(), u'/',
               platform::kPathSeparator);
  return path;
}

}  // namespace pendrok
