// The unpack: apktool unpacks the chosen package into the project directory.
#include <exception>
#include <system_error>
#include <thread>

#include "workspace/ProjectJobs.h"
#include "workspace/tools/Apktool.h"

namespace pendrok {

ToolOutcome unpackPackage(const JobContext& context, const Text& apkPath, const ProjectLayout& project) {
  // The build needs to know once whether apktool takes --use-aapt1. Pendrok's
  // own launcher names its version; any other apktool.jar is asked, one more
  // start of java, which runs while the unpack does so the answer is ready.
  // The question has the job's limits and cancel, so the join ends too; the
  // thread is joined whatever way this returns. Without a thread, or when the
  // question fails, the build asks it itself.
  std::jthread versionQuestion;
  try {
    versionQuestion = std::jthread([programDirectory = context.programDirectory, control = context.control] {
      try {
        Apktool::acceptsUseAapt1(programDirectory, control);
      } catch (const std::exception&) {
      }
    });
  } catch (const std::system_error&) {
  }
  const RunOutcome run =
      runTool(context, u"apktool", Apktool::decode(context.programDirectory, apkPath, project.projectDirectory()));
  if (versionQuestion.joinable()) versionQuestion.join();
  if (run.ran && !run.endedEarly()) {
    context.log.append(u"\r\n存放路径：" + project.projectDirectory());
    context.log.append(u"\r\n==========完成==========\r\n");
  }
  return {run.ran, run.succeeded(), run.endedEarly()};
}

}  // namespace pendrok
