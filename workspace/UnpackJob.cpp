// The unpack: apktool unpacks the chosen package into a scratch directory
// beside the project directory, which takes the project's place only once
// apktool has succeeded. A failed or cancelled unpack so leaves the earlier
// project as it was, and never half a project.
#include <exception>
#include <system_error>
#include <thread>

#include "platform/FileTree.h"
#include "platform/Files.h"
#include "workspace/ProjectJobs.h"
#include "workspace/tools/Apktool.h"

namespace pendrok {

namespace {

// The directories beside the project: apktool's output until it is whole,
// and the earlier project while the new one takes its place.
Text scratchDirectory(const ProjectLayout& project) { return project.projectDirectory() + u".unpacking"; }
Text replacedDirectory(const ProjectLayout& project) { return project.projectDirectory() + u".replaced"; }

// The whole unpack in `scratch` moved to the project directory; the earlier
// project goes only once the new one is in its place. A rename on one volume
// moves a directory whole.
bool moveIntoPlace(const Text& scratch, const ProjectLayout& project) {
  const Text& target = project.projectDirectory();
  const Text replaced = replacedDirectory(project);
  const bool hadProject = platform::pathExists(target);
  if (hadProject && !platform::moveFileReplacing(target, replaced)) return false;
  if (!platform::moveFileReplacing(scratch, target)) {
    if (hadProject) platform::moveFileReplacing(replaced, target);
    return false;
  }
  if (hadProject) platform::removeDirectoryTree(replaced);
  return true;
}

}  // namespace

ToolOutcome unpackPackage(const JobContext& context, const Text& apkPath, const ProjectLayout& project) {
  const Text scratch = scratchDirectory(project);
  // Leftovers of a run that was killed with Pendrok.
  platform::removeDirectoryTree(scratch);
  platform::removeDirectoryTree(replacedDirectory(project));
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
  const RunOutcome run = runTool(context, u"apktool", Apktool::decode(context.programDirectory, apkPath, scratch));
  if (versionQuestion.joinable()) versionQuestion.join();
  const bool unpacked = run.succeeded() && platform::isDirectory(scratch);
  const bool inPlace = unpacked && moveIntoPlace(scratch, project);
  platform::removeDirectoryTree(scratch);
  if (inPlace) {
    context.log.append(u"\r\n存放路径：" + project.projectDirectory());
    context.log.append(u"\r\n==========完成==========\r\n");
  } else if (!run.endedEarly()) {
    if (unpacked) context.log.appendFailure(u"\r\n无法替换项目目录：" + project.projectDirectory() + u"\r\n");
    context.log.appendFailure(u"\r\n反编译失败\r\n");
  }
  return {run.ran, inPlace, run.endedEarly()};
}

}  // namespace pendrok
