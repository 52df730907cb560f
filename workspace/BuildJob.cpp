// The repack: apktool builds the project directory into dist/<package>, by
// way of dist/<package>.part, so that dist/<package> is either the earlier
// package or the new whole one. When aapt fails on the project's resources,
// apktool builds it once more with aapt2.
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
  const std::uint64_t smaliBytes = Apktool::smaliBytes(project.projectDirectory());
  // What apktool says is read too: a failure of aapt gets one more build with aapt2.
  Bytes said;
  const CommandRunner watched = context.runner.watching([&said](BytesView chunk) { said.append(chunk); });
  const JobContext watching{watched, context.log, context.programDirectory, context.control, context.knownDigests};
  RunOutcome run = runTool(watching, u"apktool",
                           Apktool::build(context.programDirectory, project.projectDirectory(),
                                          project.apkFileName() + u".part", acceptsUseAapt1, smaliBytes));
  if (run.ran && !run.succeeded() && !run.endedEarly() && Apktool::aaptFailed(said)) {
    context.log.append(u"\r\naapt打包资源失败，改用aapt2重新编译（apktool b --use-aapt2）\r\n");
    platform::removeFile(partial);
    run = runTool(context, u"apktool",
                  Apktool::buildWithAapt2(context.programDirectory, project.projectDirectory(),
                                          project.apkFileName() + u".part", smaliBytes));
  }
  const bool built = run.succeeded() && platform::pathExists(partial) && platform::moveFileReplacing(partial, output);
  platform::removeFile(partial);
  if (run.ran && !run.endedEarly()) context.log.append(u"\r\n==========完成==========\r\n");
  return {run.ran, built, run.endedEarly()};
}

}  // namespace pendrok
