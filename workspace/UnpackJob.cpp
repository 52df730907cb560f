// The unpack: apktool unpacks the chosen package into the project directory.
#include <thread>

#include "workspace/ProjectJobs.h"
#include "workspace/tools/Apktool.h"

namespace pendrok {

ToolOutcome unpackPackage(const JobContext& context, const Text& apkPath, const ProjectLayout& project) {
  // The build needs to know once whether apktool takes --use-aapt1. Pendrok's
  // own launcher names its version; any other apktool.jar is asked, one more
  // start of java, which runs while the unpack does so the answer is ready.
  // The question has the job's limits and cancel, so the join below ends too.
  std::thread versionQuestion([programDirectory = context.programDirectory, control = context.control] {
    Apktool::acceptsUseAapt1(programDirectory, control);
  });
  const RunOutcome run =
      runTool(context, u"apktool", Apktool::decode(context.programDirectory, apkPath, project.projectDirectory()));
  versionQuestion.join();
  if (run.ran && !run.endedEarly()) {
    context.log.append(u"\r\n存放路径：" + project.projectDirectory());
    context.log.append(u"\r\n==========完成==========\r\n");
  }
  return {run.ran, run.succeeded(), run.endedEarly()};
}

}  // namespace pendrok
