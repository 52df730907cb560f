// The repack: apktool builds the project directory into dist/<package>.
#include "platform/Files.h"
#include "workspace/ProjectJobs.h"
#include "workspace/tools/Apktool.h"

namespace pendrok {

ToolOutcome buildPackage(const JobContext& context, const ProjectLayout& project) {
  int exitCode = -1;
  const bool ran = context.runner.run(
      Apktool::build(context.programDirectory, project.projectDirectory(), project.apkFileName(),
                     Apktool::acceptsUseAapt1(context.programDirectory)),
      &exitCode);
  if (ran) context.log.append(u"\r\n==========完成==========\r\n");
  return {ran, ran && exitCode == 0 && platform::pathExists(project.buildOutput())};
}

}  // namespace pendrok
