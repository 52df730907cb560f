// One tool run of a job, and the name a product is written under until it is whole.
#include "workspace/ProjectJobs.h"

#include "platform/CancelSource.h"

namespace pendrok {

RunOutcome runTool(const JobContext& context, TextView tool, const CommandLine& command) {
  const RunOutcome outcome = context.runner.run(command, context.control);
  if (const Text line = earlyEndLine(tool, outcome); !line.empty()) context.log.appendFailure(line);
  if (const Text line = startFailureLine(tool, command, outcome); !line.empty()) context.log.appendFailure(line);
  return outcome;
}

bool jobCancelled(const JobContext& context) {
  return (context.control.cancel && context.control.cancel->cancelled()) || platform::processCancel().cancelled();
}

Text partialProduct(const Text& product) { return product + u".part"; }

}  // namespace pendrok
