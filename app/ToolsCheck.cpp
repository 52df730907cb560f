#include "app/ToolsCheck.h"

#include <optional>

#include "platform/Files.h"
#include "platform/Process.h"
#include "workspace/Workspace.h"

namespace pendrok {

namespace {

struct RequiredTool {
  TextView name;                   // as the operator knows it
  std::optional<ProgramFile> jar;  // a jar in the program directory; else a program on the search path
  TextView whatToInstall;          // for a program: the package that brings it
};

// Only the advice on what to install differs between the systems.
#ifdef _WIN32
constexpr TextView kJavaAdvice = u"Java 运行环境，并把它的 bin 目录加入 PATH";
#else
constexpr TextView kJavaAdvice = u"Java 运行环境（如 default-jre）";
#endif

constexpr RequiredTool kRequiredTools[] = {
    {u"java", std::nullopt, kJavaAdvice},
    {u"apktool.jar", ProgramFile::ApktoolForUnpack, u""},
};

bool isPresent(const RequiredTool& tool, const Text& programDirectory) {
  if (!tool.jar) return platform::findProgramInSearchPath(Text(tool.name)).has_value();
  const Text path = programPath(programDirectory, *tool.jar);
  return platform::isFile(path);
}

Text missingMessage(const RequiredTool& tool, const Text& programDirectory) {
  const Text advice = tool.jar ? u"请将其放到程序目录：" + programDirectory : u"请安装 " + Text(tool.whatToInstall);
  return u"\r\n未找到 " + Text(tool.name) + u"，" + advice + u"\r\n";
}

}  // namespace

std::vector<Text> missingToolMessages(const Text& programDirectory) {
  std::vector<Text> messages;
  for (const RequiredTool& tool : kRequiredTools) {
    if (!isPresent(tool, programDirectory)) messages.push_back(missingMessage(tool, programDirectory));
  }
  return messages;
}

}  // namespace pendrok
