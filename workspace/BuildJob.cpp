// The repack: apktool builds the project directory into dist/<package>, by
// way of dist/<package>.part, so that dist/<package> is either the earlier
// package or the new whole one.
#include "platform/FileTree.h"
#include "platform/Files.h"
#include "workspace/ProjectJobs.h"
#include "workspace/tools/Apktool.h"

namespace pendrok {

ToolOutcome buildPackage(const JobContext& context, const ProjectLayout& project) {
  const Text output = project.buildOutput();
  const Text partial = partialProduct(output);
  platform::removeFile(partial);  // a leftover of a run that was killed with Pendrok
  const bool acceptsUseAapt1 = Apktool::acceptsUseAapt1(context.programDirectory, context.control);
  const RunOutcome run = runTool(
      context, u"apktool",
      Apktool::build(context.programDirectory, project.projectDirectory(), project.apkFileName() + u".part",
                     acceptsUseAapt1, Apktool::smaliBytes(project.projectDirectory())));
  const bool built = run.succeeded() && platform::pathExists(partial) && platform::moveFileReplacing(partial, output);
  platform::removeFile(partial);
  if (run.ran && !run.endedEarly()) context.log.append(u"\r\n==========完成==========\r\n");
  return {run.ran, built, run.endedEarly()};
}

}  // namespace pendrok
